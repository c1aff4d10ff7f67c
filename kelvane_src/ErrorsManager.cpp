#include "ErrorsManager.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#ifdef _WIN32
#include "Utils.h"
#endif

std::string Errors::programVersion = "(unknown)";

void Errors::printError(std::string const& parText)
{
#ifdef _WIN32
    Utils::messageBox("Problem", parText);
#endif
    std::cerr << "ERROR : " << parText << std::endl;
}

std::string Errors::buildReport(char const* parDate, char const* parFile, unsigned long parLine,
                                char const* parTime, char const* parCondition,
                                char const* parMessage)
{
    std::string report =
        "The program aborted unexpectedly. Please send these informations to the developing "
        "team for debug:\n\n"
        "Le programme a quitte inopinement. Merci d'envoyer les informations suivantes a "
        "l'equipe de developpement pour corriger le bug :\n\n"
        "El programa se interrumpe inesperadamente. Por favor enviase estas informaciones a el "
        "equipo de programacion para el depuracion del programa :\n\n";
    report += "\n__DATE__ ";
    report += parDate ? parDate : "";
    report += "\n__FILE__ ";
    report += parFile ? parFile : "";
    report += "\n__LINE__ ";
    report += std::to_string(parLine);
    report += "\n__TIME__ ";
    report += parTime ? parTime : "";
    report += "\nProgram version: ";
    report += programVersion;
    if (parCondition != nullptr) {
        report += "\nCondition: ";
        report += parCondition;
    }
    if (parMessage != nullptr) {
        report += "\nMessage: ";
        report += parMessage;
    }
    report += "\n";
    return report;
}

void Errors::printErrorAndQuit(char const* parDate, char const* parFile, unsigned long parLine,
                               char const* parTime, char const* parCondition,
                               char const* parMessage)
{
    std::string const report =
        buildReport(parDate, parFile, parLine, parTime, parCondition, parMessage);
#ifndef KELVANE_FATAL_THROWS
    // Progress lines still buffered on standard output go out first; the
    // report itself is written in one piece and flushed before exiting.
    std::fflush(stdout);
#ifdef _WIN32
    // The same text in a box first; the program waits on it before ending.
    Utils::messageBox("Problem", report);
#endif
    std::cerr << "ERROR : " << report << std::endl;
#endif
    exitWithFailure();
}

void Errors::exitWithFailure()
{
#ifdef KELVANE_FATAL_THROWS
    throw FatalError();
#else
    // Exit handlers would destroy static objects of the GL driver (its
    // shader compiler) while the driver's threads may still work on the
    // frame: a hang or a corrupted heap instead of status 1. The streams are
    // flushed here, and the process ends without them; only what was
    // registered with at_quick_exit runs (nothing in the engine or the
    // libraries it uses registers there).
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#ifdef _WIN32
    std::_Exit(1);
#else
    std::quick_exit(1);
#endif
#endif
}

char const* Errors::getProgramVersion()
{
    return programVersion.c_str();
}

void Errors::setProgramVersion(char const* parVersion)
{
    programVersion = parVersion ? parVersion : "";
}
