#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "qmx4021_app.h"
#include "scripted_user_prompts.h"
#include "single_instance.h"

namespace qmx {
namespace {

TEST(SingleInstance, ASecondCopyIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("qmx40xx.lock");
    auto first = std::make_unique<SingleInstanceLock>(path);
    ASSERT_TRUE(first->TryAcquire());
    EXPECT_TRUE(first->Reason().isEmpty());

    ScriptedUserPrompts prompts;
    ScopedPrompts scoped(prompts);
    SingleInstanceLock second(path);
    EXPECT_FALSE(ClaimSingleInstance(second));
    EXPECT_TRUE(second.Refused());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, QString::fromLatin1(kAlreadyRunningText));

    first.reset();
    SingleInstanceLock third(path);
    EXPECT_TRUE(ClaimSingleInstance(third));
    EXPECT_EQ(prompts.Messages().size(), 1u);
}

TEST(SingleInstance, TheLockOfACopyThatDiedIsTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("qmx40xx.lock");
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The lock file's content: process id, application name, host name.
    stale.write("2147483600\nqmx40xx\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    SingleInstanceLock lock(path);
    EXPECT_TRUE(lock.TryAcquire());
    EXPECT_FALSE(lock.Refused());
}

TEST(SingleInstance, NoWritableFolderDoesNotKeepTheToolFromStarting) {
    SingleInstanceLock lock("/nonexistent-folder/qmx40xx.lock");
    EXPECT_TRUE(lock.TryAcquire());
    EXPECT_FALSE(lock.Refused());
    EXPECT_FALSE(lock.Reason().isEmpty());
    EXPECT_TRUE(SingleInstanceLock::DefaultPath().endsWith("/qmx40xx.lock"));
}

}  // namespace
}  // namespace qmx
