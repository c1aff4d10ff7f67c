// The fatal report's box and its standard-error copy, compared in a death
// test: the child shows the box through printBox, which writes its caption
// and text to standard error between markers, ahead of the report itself.
#ifndef KELVANE_TESTS_PROBLEMBOXREPORT_H
#define KELVANE_TESTS_PROBLEMBOXREPORT_H

#include "Utils.h"

#include <iostream>
#include <string>

namespace problembox {

inline void printBox(wchar_t const* title, wchar_t const* text)
{
    std::cerr << "<box " << Utils::wstringToString(title) << ">" << Utils::wstringToString(text) << "</box>"
              << std::endl;
}

// True when the child's standard error holds a box captioned "Problem" with
// the fatal report for this condition, followed by "ERROR : " and the very
// same text.
inline bool reportMatchesBox(std::string const& err, std::string const& condition)
{
    std::string const open = "<box Problem>";
    std::size_t const start = err.find(open);
    std::size_t const end = err.find("</box>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return false;
    std::string const boxText = err.substr(start + open.size(), end - start - open.size());
    return boxText.find("The program aborted unexpectedly.") == 0 &&
           boxText.find("\nCondition: " + condition + "\n") != std::string::npos &&
           err.find("ERROR : " + boxText + "\n", end) != std::string::npos;
}

}

#endif
