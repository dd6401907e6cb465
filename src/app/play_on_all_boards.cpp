/*
 * Plays one animation on several boards at once, from finding them to shutting the extra links.
 * Start opens a link to each candidate and sends it a connect command; the answers arrive in
 * OnAnswer, and BeginPlaying goes on when the last one is in or answerTimer_ fires. A link starts
 * in extras_, which owns it while the playback uses a raw pointer to it, and moves to closing_
 * through Release. The phase returns to Idle only when closing_ is empty.
 */
#include "play_on_all_boards.h"

#include <QSpinBox>
#include <QStringList>
#include <algorithm>
#include <map>

#include "board_lock.h"
#include "board_names.h"
#include "brightness_form.h"
#include "chip_model_text.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "command_protocol.h"
#include "data_commands.h"
#include "frame_store.h"
#include "main_form.h"
#include "playback_controller.h"

namespace qmx {

namespace {

// Longest an extra board is given to take what was queued for it before it is let go.
constexpr std::chrono::milliseconds kDrainLimit{2000};

// Takes the raw arrangement code, as reported, and maps it to a chip type itself. Both texts go
// into one arg() call, so a label that happens to contain "%2" is not filled in by mistake.
QString OtherChipText(const std::string& label, int arrangementCode) {
    return QStringLiteral("Board %1 is left out: it reports chip %2.")
        .arg(QString::fromStdString(label),
             ChipModelText(ChipTypeFromArrangement(arrangementCode)));
}

}  // namespace

CPlayOnAllBoards::CPlayOnAllBoards(CMainForm& window, CHUSBUtils& link, QObject* parent)
    : QObject(parent), window_(window), link_(link), page_(window.PwmPage()) {
    // One shot per round: the timer is the deadline for all boards together, not for each one.
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, &CPlayOnAllBoards::BeginPlaying);
    connect(page_->Playback(), &CPlaybackController::InStepBoardDropped, this,
            [this](const QString& text) {
                if (phase_ == Phase::Playing)
                    link_.Log(text);
            });
}

CPlayOnAllBoards::~CPlayOnAllBoards() {
    answerTimer_.stop();
    // page_ is a QPointer, so it reads null here if the page was destroyed first.
    if (page_ != nullptr) {
        // Cut before StopPlayback, so that the signals of that stop cannot run OnFinished or
        // CancelGathering on an object being destroyed.
        page_->Playback()->disconnect(this);
        // The clock lets go of the links before they go.
        if (page_->Playback()->IsPlayingInStep())
            page_->StopPlayback();
    }
    // The links go with the members; deleting one waits for its shutdown thread, which at
    // most drains for kDrainLimit.
}

void CPlayOnAllBoards::SetPhase(Phase phase) {
    if (phase_ == phase)
        return;
    // Stored before the signal, so a directly connected slot that asks CurrentPhase() sees the new
    // phase.
    phase_ = phase;
    emit PhaseChanged(phase);
}

void CPlayOnAllBoards::Start() {
    if (phase_ != Phase::Idle || page_ == nullptr)
        return;
    // Stopped before PlayingChanged is connected below; otherwise ending the old playback could
    // look like a cancel of this round.
    page_->StopPlayback();
    // Fixed for the whole round: answers are compared with this value even if the current chip
    // changes while the boards are being asked.
    chipType_ = CurrentChipType();
    SetPhase(Phase::Gathering);
    const auto& inUse = link_.DeviceInUse();
    present_ = link_.MatchingDevices();
    for (const HidDeviceInfo& device : present_) {
        if (inUse && device.path == inUse->path)
            continue;
        const std::string label = BoardName(device, present_);
        if (const auto holder = link_.HolderOf(device)) {
            link_.Log(HeldBoardText(label, *holder) + QStringLiteral(" It is left out."));
            continue;
        }
        // A board known to carry another chip is not even asked.
        if (const auto code = link_.ReportedArrangement(device)) {
            if (ChipTypeFromArrangement(*code) != chipType_) {
                link_.Log(OtherChipText(label, *code));
                continue;
            }
        }
        // A stored report only rules a board out. One remembered with the right chip is still
        // opened and asked, since BeginPlaying goes by the answer of this round.
        OpenExtra(device);
    }
    // A stop or another playback while the boards answer: nothing is played.
    gatheringStop_ = connect(page_->Playback(), &CPlaybackController::PlayingChanged, this,
                             &CPlayOnAllBoards::CancelGathering);
    if (AllAnswered())
        BeginPlaying();
    else
        answerTimer_.start(answerLimit_);
}

void CPlayOnAllBoards::OpenExtra(const HidDeviceInfo& device) {
    LinkOptions options;
    // A silent board is asked again through the link's keep-alive, so the probe period is passed
    // as its period.
    options.keepAlivePeriod = probePeriod_;
    auto extra = std::make_unique<CHUSBUtils>(options);
    // Its own lines stay out of the pane: this class says what became of each board.
    extra->SetNotifyWindow(this);
    extra->SetVendorId(window_.VendorId());
    extra->SetProductId(window_.ProductId());
    extra->SetVersionNumber(window_.VersionNumber());
    // The same folder as the window's link, so that both kinds of link look for a board's lock in
    // one place.
    extra->SetBoardLockFolder(link_.BoardLockFolder());
    extra->SetAbandonOnFailure(true);
    // Pins the link to this device; boards of the same vendor and product id would otherwise be
    // interchangeable.
    extra->SetBoardChoice(device.path);
    extra->Open();
    if (!extra->present) {
        link_.Log(QStringLiteral("Board %1 is left out: it could not be opened.")
                      .arg(QString::fromStdString(BoardName(device, present_))));
        // Even a link that failed to open goes through Release, under a fresh id, so that it too
        // is shut down off the UI thread.
        Release(++nextId_, std::move(extra));
        return;
    }
    const int id = ++nextId_;
    // The signal carries only the code, so the id is bound here. An id stays valid when extras_
    // grows or loses elements, which a pointer or index into it would not. The connection is made
    // before the command is sent, so the answer cannot come too early.
    connect(extra.get(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, this,
            [this, id](int code) { OnAnswer(id, code); });
    extra->SendCommand(BuildCommand(CMD_CONNECT, ""), false, false, false);
    extras_.push_back({id, device, std::move(extra)});
}

void CPlayOnAllBoards::OnAnswer(int id, int arrangementCode) {
    const auto board = std::find_if(extras_.begin(), extras_.end(),
                                    [id](const ExtraBoard& extra) { return extra.id == id; });
    // The first answer counts: repeats caused by the keep-alive are dropped, as are answers from
    // boards already released, whose ids are no longer in extras_.
    if (board == extras_.end() || board->arrangement)
        return;
    board->arrangement = arrangementCode;
    // The Board menu shows the chip, and the next start need not ask this board again.
    link_.NoteReportedArrangement(board->device, arrangementCode);
    if (phase_ == Phase::Gathering && AllAnswered())
        BeginPlaying();
}

bool CPlayOnAllBoards::AllAnswered() const {
    // True for an empty list too, so with no extra board to ask Start goes straight to
    // BeginPlaying.
    return std::all_of(extras_.begin(), extras_.end(),
                       [](const ExtraBoard& extra) { return extra.arrangement.has_value(); });
}

bool CPlayOnAllBoards::BoardInUseJoins() const {
    const auto& inUse = link_.DeviceInUse();
    if (!inUse || !link_.present || !link_.boardReady)
        return false;
    const auto code = link_.ReportedArrangement(*inUse);
    // A ready board without a stored report joins; only a report of another chip keeps it out.
    return !code || ChipTypeFromArrangement(*code) == chipType_;
}

void CPlayOnAllBoards::BeginPlaying() {
    // Start, OnAnswer and the timer can all lead here; the phase lets the first one through and
    // stops the rest.
    if (phase_ != Phase::Gathering || page_ == nullptr)
        return;
    answerTimer_.stop();
    disconnect(gatheringStop_);
    // A local copy, so the callback handed to the playback does not hold on to this object. The
    // frame itself is looked up in the store when the callback runs.
    const int chipType = chipType_;
    auto frameTexts = [chipType](int frame) {
        return BuildDataCommands(DATA_CODE_PWM_FRAME, FrameStore().Frame(chipType, frame),
                                 CFrameStore::Shape(chipType).columns);
    };
    std::vector<InStepBoard> boards;
    QStringList names;
    if (BoardInUseJoins()) {
        const std::string label = BoardName(*link_.DeviceInUse(), present_);
        boards.push_back({label, &link_, frameTexts});
        names << QString::fromStdString(label);
    }
    // Sorts the extras in place. With ids 1 (right chip), 2 (silent) and 3 (other chip), 1 stays
    // and joins boards, while 2 and 3 are logged and released. The link is moved out before erase,
    // which would otherwise destroy it here and wait for its shutdown.
    for (auto extra = extras_.begin(); extra != extras_.end();) {
        const std::string label = BoardName(extra->device, present_);
        if (extra->arrangement && ChipTypeFromArrangement(*extra->arrangement) == chipType_) {
            boards.push_back({label, extra->link.get(), frameTexts});
            names << QString::fromStdString(label);
            ++extra;
            continue;
        }
        link_.Log(extra->arrangement ? OtherChipText(label, *extra->arrangement)
                                     : QStringLiteral("Board %1 is left out: it did not answer.")
                                           .arg(QString::fromStdString(label)));
        Release(extra->id, std::move(extra->link));
        extra = extras_.erase(extra);
    }
    if (boards.empty()) {
        link_.Log(QStringLiteral("No board of chip %1 is free to play on.")
                      .arg(ChipModelText(chipType_)));
        CloseExtras();
        return;
    }
    SetPhase(Phase::Playing);
    link_.Log(QStringLiteral("Playing on %1 %2 of chip %3 in step: %4.")
                  .arg(boards.size())
                  .arg(boards.size() == 1 ? QStringLiteral("board") : QStringLiteral("boards"),
                       ChipModelText(chipType_), names.join(QStringLiteral(", "))));
    // Connected before PlayInStep, so that a finish signalled during the call is not missed.
    connect(page_->Playback(), &CPlaybackController::InStepFinished, this,
            &CPlayOnAllBoards::OnFinished, Qt::SingleShotConnection);
    if (!page_->Playback()->PlayInStep(std::move(boards), page_->IntervalSpin()->value())) {
        // No playback began, so the unused single-shot connection is removed; left in place, it
        // would fire in a later round.
        disconnect(page_->Playback(), &CPlaybackController::InStepFinished, this,
                   &CPlayOnAllBoards::OnFinished);
        CloseExtras();
    }
}

void CPlayOnAllBoards::CancelGathering() {
    if (phase_ != Phase::Gathering)
        return;
    answerTimer_.stop();
    disconnect(gatheringStop_);
    link_.Log(QStringLiteral("Play on all boards was stopped before it began."));
    CloseExtras();
}

void CPlayOnAllBoards::OnFinished() {
    link_.Log(
        QStringLiteral("Stopped playing on the boards of chip %1.").arg(ChipModelText(chipType_)));
    CloseExtras();
}

void CPlayOnAllBoards::CloseExtras() {
    // Set before the links are released, because OnClosed goes to Idle only from Closing.
    SetPhase(Phase::Closing);
    for (ExtraBoard& extra : extras_)
        Release(extra.id, std::move(extra.link));
    extras_.clear();
    // Without links to wait for, as when only the board in use played, no OnClosed will follow, so
    // the round ends here.
    if (closing_.empty())
        SetPhase(Phase::Idle);
}

void CPlayOnAllBoards::Release(int id, std::unique_ptr<CHUSBUtils> link) {
    // Ids are not reused, so emplace inserts a new entry, and map entries keep their address while
    // others come and go. The link is owned here before its shutdown starts.
    CHUSBUtils& closing = *closing_.emplace(id, std::move(link)).first->second;
    // What a board was sent before the stop reaches it whole, as on the board in use.
    closing.ShutdownInBackground(
        this, [this, id] { OnClosed(id); }, kDrainLimit);
}

void CPlayOnAllBoards::OnClosed(int id) {
    closing_.erase(id);
    // A board left out early may finish closing while the others still gather or play; that must
    // not end the round.
    if (closing_.empty() && phase_ == Phase::Closing)
        SetPhase(Phase::Idle);
}

}  // namespace qmx
