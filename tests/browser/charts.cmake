# The charts looked at in headless Chromium: every chart of the tour, of
# call --plot and fit --plot checked (chart_test.sh, screenshots kept in
# the build folder's browser/charts/screenshots), and the check caught on
# planted faults (chart_faults.sh).  Without chromium both are skipped, with
# the reason, except under scripts/test.sh and in CI, where both fail.
add_test(NAME browser_charts
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/chart_test.sh $<TARGET_FILE:zantiq> $<TARGET_FILE:zantiq_xll>
          ${PROJECT_SOURCE_DIR}/examples ${CMAKE_BINARY_DIR}/browser/charts)
add_test(NAME browser_chart_faults
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/chart_faults.sh $<TARGET_FILE:zantiq> $<TARGET_FILE:zantiq_xll>
          ${PROJECT_SOURCE_DIR}/examples ${CMAKE_BINARY_DIR}/browser/chart_faults)
set_tests_properties(browser_charts browser_chart_faults PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
