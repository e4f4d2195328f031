// Entry of the window tests: the program's own application object, on the
// offscreen platform, so that its exception report is under test too.
#include "QuorinApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    quorin::QuorinApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
