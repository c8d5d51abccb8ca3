// The entry point of the unit-test programs: timers want an application
// object, and numbers in scripts are read under the "C" conventions.

#include "standardstreams.h"

#include "common/settings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char* argv[])
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    outputStream = new QTextStream(&standardOutput());
    return RUN_ALL_TESTS();
}
