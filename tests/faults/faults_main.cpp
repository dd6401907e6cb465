// GoogleTest entry point for the fault tests. Before any thread exists the process moves into a
// private mount namespace when it may, so tests can mount small file systems that vanish with it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QApplication>

#include "scratch_mounts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qmx::test::EnterPrivateMountNamespace();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
