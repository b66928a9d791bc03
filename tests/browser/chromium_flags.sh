# The flags every browser check runs headless Chromium with, sourced by the
# checks: no sandbox (CI runs as root), no GPU, no shared-memory folder (a
# container's /dev/shm may be small), no scroll bars in screenshots, no
# first-run pages or extensions.  Each run adds a profile folder of its own.
chromium_flags=(--headless --no-sandbox --disable-gpu --disable-dev-shm-usage --hide-scrollbars --no-first-run
  --disable-extensions)
