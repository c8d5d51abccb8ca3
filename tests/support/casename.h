#pragma once

// Names each case of a table-driven test after the name field of its row.

#include <gtest/gtest.h>

#include <string>

struct CaseName
{
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};
