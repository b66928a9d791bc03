// zantiq: the stand-in spreadsheet host on the command line.
//
//   zantiq [demo [TOUR]]           run the bundled tour
//   zantiq call FUNCTION ARG...    call a worksheet function of ZANTIQ.XLL
//   zantiq registrations           list what the add-in registered
//
// --xll PATH (before the command) names the add-in file.
#include "cells.h"
#include "session.h"
#include "tour.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#ifndef ZANTIQ_TOUR
#define ZANTIQ_TOUR "examples/tour.zq"
#endif

namespace {

constexpr int kExitAnswer = 0;
constexpr int kExitErrorAnswer = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::ostream& out)
{
    out << "usage: zantiq [--xll PATH] [demo [TOUR]]\n"
           "       zantiq [--xll PATH] call FUNCTION ARG...\n"
           "       zantiq [--xll PATH] registrations\n"
           "An ARG is a CSV file (one row a line), an inline matrix such as \"2,1;1,2\",\n"
           "or a whole number.  The answer is printed as CSV; alerts go to standard error.\n";
}

int Call(const std::string& addin, const std::string& function, const std::vector<std::string>& texts)
{
    std::vector<zantiq::host::Value> arguments;
    for (const std::string& text : texts) {
        zantiq::host::Value value;
        std::string error;
        if (!zantiq::cli::ParseArgument(text, value, error)) {
            std::cerr << "zantiq: " << error << '\n';
            return kExitUsage;
        }
        arguments.push_back(std::move(value));
    }
    zantiq::host::Host host;
    if (!zantiq::cli::OpenAddin(host, addin, std::cerr))
        return kExitUsage;
    if (host.FindRegistration(function) == nullptr) {
        std::cerr << "zantiq: no worksheet function is registered as " << function << '\n';
        return kExitUsage;
    }
    zantiq::host::Value answer = host.Call(function, arguments);
    std::cout << zantiq::cli::FormatCsv(answer);
    return answer.IsError() ? kExitErrorAnswer : kExitAnswer;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string addinPath;
    if (words.size() >= 2 && words[0] == "--xll") {
        addinPath = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    std::string addin = zantiq::cli::FindAddin(addinPath);

    if (words.empty() || words[0] == "demo") {
        std::string tour = words.size() >= 2 ? words[1] : ZANTIQ_TOUR;
        if (const char* fromEnvironment = std::getenv("ZANTIQ_TOUR"); words.size() < 2 && fromEnvironment)
            tour = fromEnvironment;
        return zantiq::cli::RunTour(tour, addin, std::cout, std::cerr);
    }
    if (words[0] == "call" && words.size() >= 2)
        return Call(addin, words[1], std::vector<std::string>(words.begin() + 2, words.end()));
    if (words[0] == "registrations" && words.size() == 1) {
        zantiq::host::Host host;
        if (!zantiq::cli::OpenAddin(host, addin, std::cerr))
            return kExitUsage;
        zantiq::cli::PrintRegistrations(host, std::cout);
        return kExitAnswer;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintUsage(std::cout);
        return kExitAnswer;
    }
    PrintUsage(std::cerr);
    return kExitUsage;
}
