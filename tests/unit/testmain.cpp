// The entry point of the unit-test programs: timers want an application
// object, and numbers in scripts are read under the "C" conventions.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char* argv[])
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
