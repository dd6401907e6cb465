// A copy of the tool for the crash-recovery test: a main window over a fake board link that keeps
// its unsaved frames in the folder given as its argument, changes frame 6 to all 77, says READY
// once the recovery file is written, and then waits to be killed.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "brightness_form.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "edit_menu.h"
#include "fake_hid_backend.h"
#include "file_menu.h"
#include "frame_store.h"
#include "frame_undo.h"
#include "main_form.h"
#include "recovery_file.h"

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qmx::LinkOptions options;
    options.backend = std::make_shared<qmx::FakeHidBackend>();
    qmx::CHUSBUtils link(options);
    auto form = std::make_unique<qmx::CMainForm>(&link);
    form->FileMenu()->EnableRecovery(QString::fromLocal8Bit(argv[1]), 20ms);
    const auto perFrame =
        static_cast<std::size_t>(qmx::CFrameStore::Shape(qmx::CurrentChipType()).valuesPerFrame);
    form->EditMenu()->History().Apply(QStringLiteral("Draw"), 6,
                                      std::vector<std::uint8_t>(perFrame, 77), 6);
    qmx::CRecoveryFile* recovery = form->FileMenu()->Recovery();
    if (recovery == nullptr)
        return 3;
    const std::filesystem::path file(recovery->Path().toStdString());
    if (!QTest::qWaitFor([&] { return std::filesystem::exists(file); }, 10000))
        return 4;
    recovery->Flush();
    std::printf("READY\n");
    std::fflush(stdout);
    QTest::qWait(60000);
    return 0;
}
