// Reads a NameList into a vector for comparisons in tests.
#pragma once

#include <string>
#include <vector>

#include "config/name_list.h"

namespace tsl::test {

inline std::vector<std::string> Names(NameList* list)
{
    std::vector<std::string> names;
    char name[64];
    while (list && list->Next(name, sizeof name))
        names.push_back(name);
    return names;
}

}  // namespace tsl::test
