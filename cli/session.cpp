#include "session.h"

#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <ostream>

namespace zantiq::cli {

std::string FindAddin(const std::string& explicitPath)
{
    if (!explicitPath.empty())
        return explicitPath;
    if (const char* fromEnvironment = std::getenv("ZANTIQ_XLL"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    std::string directory = host::ProgramDirectory();
    if (directory.empty())
        return "ZANTIQ.XLL";
    return (std::filesystem::path(directory) / "ZANTIQ.XLL").string();
}

bool OpenAddin(host::Host& host, const std::string& path, std::ostream& errors)
{
    host.onAlert = [&errors](const host::Alert& alert) { errors << "alert: " << alert.text << '\n'; };
    host.onDiagnostic = [&errors](const std::string& line) { errors << "zantiq: " << line << '\n'; };
    std::string error;
    if (!host.Load(path, error)) {
        errors << "zantiq: " << error << '\n';
        return false;
    }
    if (!host.Open()) {
        errors << "zantiq: " << path << " has no open hook (xlAutoOpen)\n";
        return false;
    }
    return true;
}

void PrintRegistrations(const host::Host& host, std::ostream& out)
{
    using host::Registration;
    std::size_t row = 0;
    for (const Registration& registration : host.Registrations()) {
        out << std::setw(3) << row++ << "  " << std::left << std::setw(15)
            << registration.texts[Registration::kProcedure] << std::setw(6)
            << registration.texts[Registration::kTypeText] << std::setw(15)
            << registration.texts[Registration::kFunctionText] << std::setw(26)
            << ('"' + registration.texts[Registration::kArgumentText] + '"') << std::setw(3)
            << registration.texts[Registration::kMacroType] << std::setw(15)
            << registration.texts[Registration::kCategory] << std::right
            << (registration.accepted ? "  accepted" : "  refused (#VALUE!)") << '\n';
    }
}

}  // namespace zantiq::cli
