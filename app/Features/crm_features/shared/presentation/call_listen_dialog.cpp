/*
 * Shows one call's recording in an overlay over its host window: it downloads the file, hands it
 * to the system's player, and lets the agent replay or save it. The constructor builds header,
 * body and footer and starts the fetch; fetching, playing and saving then change the state fields
 * and call render(), which maps those fields onto the widgets. The fetch and the save are
 * coroutines that may resume after the dialog has gone, so they check for that before touching
 * members. Completing closed_, in close() or the destructor, ends the wait in show().
 */
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"

#include "Features/agent_status/presentation/busy_spinner.h"
#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/shared/logic/listen_dialog_text.h"
#include "Features/crm_features/shared/logic/recording_fetch.h"
#include "Features/crm_features/shared/logic/recording_files.h"
#include "Features/crm_features/shared/presentation/recording_actions.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/services/desktop_seams.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/line_icon.h"
#include "core/widgets/wrap_layout.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The style sheets in buildBody() spell this colour out as #5FB141, so a change here has to be
// made there too.
const QColor listenGreen = QColor::fromRgba(0xFF5FB141);

// A line icon as a fixed-size picture, for labels and buttons.
QLabel *listenIconLabel(const char *outline, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Drawn once, for the parent's pixel ratio and the colour given now; a later theme change does
    // not recolour it.
    label->setPixmap(line_icon::pixmap(outline, size, color, parent->devicePixelRatioF(), 1.8));
    label->setFixedSize(size, size);
    return label;
}

QToolButton *listenHeaderButton(const char *outline, const QString &tip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setToolTip(tip);
    // The button shows an icon and no text, so the tip also serves as its name for screen readers.
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(line_icon::pixmap(outline, 18, WorkspaceLook::of(ActiveTheme::of(parent)).text,
                                            parent->devicePixelRatioF(), 1.8)));
    button->setFixedSize(32, 32);
    return button;
}

// "Label: value" with an icon, in a rounded chip.
class ListenChip : public QWidget {
public:
    // The label also forms the object name: "Talk" gives "listenChip:Talk" and a text such as
    // "Talk: <value>".
    ListenChip(const char *outline, const QString &label, const QString &value, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("listenChip:") + label);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(6);
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        row->addWidget(listenIconLabel(outline, 14, look.mutedText, this));
        text_ = new QLabel(this);
        text_->setTextFormat(Qt::PlainText); // the call's agent, queue and number from the server
        text_->setText(label + QStringLiteral(": ") + value);
        row->addWidget(text_);
    }
    QString text() const { return text_->text(); }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(look.hover);
        // The half-pixel inset puts the 1 px outline on pixel centres; on the bare rect it would
        // blur and lose its outer half at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    QLabel *text_;
};

// The panel that holds header, body and footer. It paints just the ground under them and reads the
// theme at each paint.
class ListenCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(look.panel);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// Keeps no value of its own: it reads the dialog's progress while painting, so whoever changes
// progress_ has to call update() on it. The bar is a descendant of the dialog, which therefore
// outlives its use of the pointer.
class ListenProgressBar : public QWidget {
public:
    ListenProgressBar(const CallListenDialog *dialog, QWidget *parent) : QWidget(parent), dialog_(dialog) {
        setFixedHeight(3);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), CColors::withOpacity(listenGreen, 0.2));
        // Multiplied before dividing, as this is integer arithmetic: 520 px at 37 gives 19240 /
        // 100 = 192 px, while 37 / 100 first would give 0.
        painter.fillRect(QRect(0, 0, width() * dialog_->progress() / 100, height()), listenGreen);
    }

private:
    const CallListenDialog *dialog_;
};

// Darkens the body to 70% black (alpha 178) behind the failure text. While visible it also lies
// over the Play and Save buttons, so clicks do not reach them.
class ListenErrorOverlay : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, int(0.7 * 255))); }
};

} // namespace

// The arguments are taken by value because the coroutine may outlive the caller's own strings.
// Without a host for the context there is no dialog, and the task completes at once.
QCoro::Task<void> CallListenDialog::show(QWidget *context, std::optional<QString> callTimeIso,
                                         std::optional<QString> listenUrl, std::optional<QString> agent,
                                         std::optional<QString> talkTime, QString title,
                                         std::optional<QString> ringTimeStr, std::optional<QString> totalDurationStr) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        co_return;
    Call call{std::move(callTimeIso), std::move(listenUrl),   std::move(agent),           std::move(talkTime),
              std::move(title),       std::move(ringTimeStr), std::move(totalDurationStr)};
    auto *dialog = new CallListenDialog(host, std::move(call));
    // Taken out before the wait, since the dialog may already be deleted when the wait ends;
    // nothing below the co_await touches it.
    Completer<bool> closed = dialog->closed();
    // Qualified because the static show() of this class hides QWidget's.
    dialog->QWidget::show();
    // keyPressEvent() needs the focus to receive Escape.
    dialog->setFocus();
    co_await closed;
}

// The order matters: the build functions parent their widgets to card_, render() uses widgets from
// each of them, and fetchAndRender() renders again at once. The task it returns is dropped; a
// QCoro task starts immediately and runs on without its handle.
CallListenDialog::CallListenDialog(QWidget *host, Call call) : OverlayLayer(host), call_(std::move(call)) {
    setObjectName(QStringLiteral("CallListenDialog"));
    setAccessibleName(QStringLiteral("Close"));
    setFocusPolicy(Qt::StrongFocus);
    card_ = new ListenCard(this);
    card_->setObjectName(QStringLiteral("listenCard"));
    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    progressBar_ = new ListenProgressBar(this, card_);
    column->addWidget(progressBar_);
    column->addWidget(buildBody(), 1);
    column->addWidget(buildFooter());
    hostResized();
    render();
    fetchAndRender();
}

// Covers a dialog deleted without close(), for instance along with its host: whoever awaits
// closed_ is still released. After a normal close() this completes it a second time. The fetch is
// a child object, deleted after this body has run, so it can still be cancelled here.
CallListenDialog::~CallListenDialog() {
    if (fetch_)
        fetch_->cancel();
    closed_.complete(true);
}

// Runs once, however many clicks or key presses ask for it. closing_ is set before the cancel, so
// a coroutine resumed by it already sees the dialog as closing. Deletion is deferred because the
// call may come from this dialog's own button or key handler, which still has to return.
void CallListenDialog::close() {
    if (closing_)
        return;
    closing_ = true;
    if (fetch_)
        fetch_->cancel();
    restoreFocus();
    hide();
    closed_.complete(true);
    deleteLater();
}

QString CallListenDialog::subtitle() const {
    return listen_dialog_text::headerSubtitle(call_.agent, call_.callTimeIso);
}

// Centred, at most 520 by 440, with 16 px left free at each side and 82% of the height as a
// further limit. A 1000x700 host gives 520x440 at (240, 130); a 400x400 one gives 368x328 at (16,
// 36).
QRect CallListenDialog::cardRect() const {
    const int width = qMin(520, this->width() - 32);
    const int height = qMin(int(this->height() * 0.82), 440);
    return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// No layout holds the card, so its place has to be worked out again for each new size.
void CallListenDialog::hostResized() { card_->setGeometry(cardRect()); }

QWidget *CallListenDialog::buildHeader() {
    auto *header = new QWidget(card_);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 10, 12);
    row->setSpacing(12);
    auto *badge = new QLabel(header);
    badge->setFixedSize(40, 40);
    // Sized in device pixels but painted in logical ones: at ratio 2 the pixmap is 80x80 and the
    // disc below is still drawn as 40x40.
    QPixmap disc(QSize(40, 40) * devicePixelRatioF());
    disc.setDevicePixelRatio(devicePixelRatioF());
    disc.fill(Qt::transparent);
    {
        // The block ends the painter before the label takes the pixmap.
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(listenGreen);
        painter.drawEllipse(QRectF(0, 0, 40, 40));
        line_icon::paint(painter, QRectF(10, 10, 20, 20), phone_outline::headphones, Qt::white, 1.9);
    }
    badge->setPixmap(disc);
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(firstStrongIsolated(call_.title), header);
    title->setObjectName(QStringLiteral("listenTitle"));
    title->setTextFormat(Qt::PlainText); // names the call by its number or agent
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    texts->addWidget(title);
    auto *subtitle = new QLabel(this->subtitle(), header);
    subtitle->setObjectName(QStringLiteral("listenSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    // Hidden when empty, so that the title does not sit above a blank line.
    subtitle->setVisible(!subtitle->text().isEmpty());
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    QToolButton *reloadButton = listenHeaderButton(phone_outline::refresh, QStringLiteral("Reload"), header);
    reloadButton->setObjectName(QStringLiteral("listenReload"));
    connect(reloadButton, &QAbstractButton::clicked, this, [this] { reload(); });
    row->addWidget(reloadButton);
    QToolButton *closeButton = listenHeaderButton(phone_outline::close, QStringLiteral("Close"), header);
    closeButton->setObjectName(QStringLiteral("listenClose"));
    connect(closeButton, &QAbstractButton::clicked, this, &CallListenDialog::close);
    row->addWidget(closeButton);
    return header;
}

// Two stacks, one in the other. The outer one shows its pages together, so the error overlay can
// lie over the faces; the inner one shows a single face at a time. Nothing is chosen here:
// render() picks the face and shows or hides the overlay.
QWidget *CallListenDialog::buildBody() {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
    auto *body = new QWidget(card_);
    auto *stack = new QStackedLayout(body);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto *faces = new QWidget(body);
    // render() selects by index, so the order of the addWidget calls is fixed: 0 no URL, 1
    // preparing, 2 ready.
    bodyFaces_ = new QStackedLayout(faces);

    auto *empty = new QWidget(faces);
    empty->setObjectName(QStringLiteral("listenEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(listenIconLabel(phone_outline::musicOff, 40, look.mutedText, empty), 0, Qt::AlignCenter);
    emptyColumn->addWidget(new QLabel(QStringLiteral("No listen URL available for this call."), empty), 0,
                           Qt::AlignCenter);
    emptyColumn->addStretch();
    bodyFaces_->addWidget(empty);

    preparing_ = new QWidget(faces);
    preparing_->setObjectName(QStringLiteral("listenPreparing"));
    auto *preparingColumn = new QVBoxLayout(preparing_);
    preparingColumn->addStretch();
    preparingColumn->addWidget(new BusySpinner(20, listenGreen, preparing_), 0, Qt::AlignCenter);
    preparingColumn->addWidget(new QLabel(QStringLiteral("Preparing audio..."), preparing_), 0, Qt::AlignCenter);
    preparingColumn->addStretch();
    bodyFaces_->addWidget(preparing_);

    ready_ = new QWidget(faces);
    ready_->setObjectName(QStringLiteral("listenReady"));
    auto *readyColumn = new QVBoxLayout(ready_);
    readyColumn->addStretch();
    readyColumn->addWidget(listenIconLabel(phone_outline::soundWave, 56, listenGreen, ready_), 0, Qt::AlignCenter);
    readyColumn->addWidget(new QLabel(QStringLiteral("Call recording"), ready_), 0, Qt::AlignCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    auto *play = new QPushButton(QStringLiteral("Play Audio"), ready_);
    play->setObjectName(QStringLiteral("listenPlay"));
    play->setIcon(QIcon(line_icon::pixmap(phone_outline::play, 16, Qt::white, devicePixelRatioF(), 1.8)));
    play->setStyleSheet(QStringLiteral("QPushButton{background:#5FB141;color:white;border:none;border-radius:8px;"
                                       "padding:8px 16px;font-weight:600;}"));
    // A replay passes the stored path and type back in. By then recordingOpened_ is true, so the
    // player gets a fresh copy.
    connect(play, &QAbstractButton::clicked, this, [this] {
        if (!recording_.isEmpty())
            playDesktopAudio(recording_, mimeType_.value_or(QStringLiteral("audio/mpeg")));
    });
    buttons->addWidget(play);
    saveButton_ = new QPushButton(QStringLiteral("Save as"), ready_);
    saveButton_->setObjectName(QStringLiteral("listenSave"));
    saveButton_->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:#5FB141;border:1px solid "
                                              "#5FB141;border-radius:8px;padding:8px 16px;font-weight:600;}"));
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveRecording(); });
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    readyColumn->addLayout(buttons);
    playErrorLabel_ = new QLabel(ready_);
    playErrorLabel_->setObjectName(QStringLiteral("listenPlayError"));
    playErrorLabel_->setTextFormat(Qt::PlainText); // it may carry a system error's text
    playErrorLabel_->setWordWrap(true);
    playErrorLabel_->setAlignment(Qt::AlignCenter);
    playErrorLabel_->setStyleSheet(QStringLiteral("color:#EF4444;"));
    readyColumn->addWidget(playErrorLabel_);
    readyColumn->addStretch();
    bodyFaces_->addWidget(ready_);
    stack->addWidget(faces);

    errorOverlay_ = new ListenErrorOverlay(body);
    errorOverlay_->setObjectName(QStringLiteral("listenError"));
    auto *errorColumn = new QVBoxLayout(errorOverlay_);
    errorColumn->addStretch();
    errorColumn->addWidget(listenIconLabel(phone_outline::error, 36, QColor(0xEF, 0x44, 0x44), errorOverlay_), 0,
                           Qt::AlignCenter);
    errorText_ = new QLabel(errorOverlay_);
    errorText_->setObjectName(QStringLiteral("listenErrorText"));
    errorText_->setTextFormat(Qt::PlainText); // the player's or the server's words
    errorText_->setStyleSheet(QStringLiteral("color:white;"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText_);
    auto *retry = new QPushButton(QStringLiteral("Retry"), errorOverlay_);
    retry->setObjectName(QStringLiteral("listenRetry"));
    retry->setIcon(QIcon(line_icon::pixmap(phone_outline::refresh, 16, Qt::white, devicePixelRatioF(), 1.8)));
    retry->setStyleSheet(play->styleSheet());
    connect(retry, &QAbstractButton::clicked, this, [this] { reload(); });
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch();
    stack->addWidget(errorOverlay_);
    // The faces were added first and remain the outer stack's current page, which lies on top.
    // Without the raise the overlay would be behind them and Retry out of reach.
    errorOverlay_->raise();
    return body;
}

// Built once and left out of render(), as call_ does not change after construction.
QWidget *CallListenDialog::buildFooter() {
    auto *footer = new QWidget(card_);
    auto *chips = new WrapLayout(8, 8, footer);
    chips->setContentsMargins(16, 10, 16, 14);
    // A value the opener does not have is left out: "0s" would state a time nobody measured.
    auto given = [](const std::optional<QString> &value) { return value && !value->isEmpty(); };
    if (given(call_.agent))
        chips->addWidget(new ListenChip(phone_outline::person, QStringLiteral("Agent"), *call_.agent, footer));
    if (given(call_.talkTime))
        chips->addWidget(new ListenChip(phone_outline::timer, QStringLiteral("Talk"),
                                        listen_dialog_text::hmsPretty(call_.talkTime), footer));
    if (given(call_.ringTimeStr))
        chips->addWidget(new ListenChip(phone_outline::bell, QStringLiteral("Ring"),
                                        listen_dialog_text::hmsPretty(call_.ringTimeStr), footer));
    if (given(call_.totalDurationStr))
        chips->addWidget(new ListenChip(phone_outline::clock, QStringLiteral("Total"),
                                        listen_dialog_text::hmsPretty(call_.totalDurationStr), footer));
    return footer;
}

// Brings the widgets in line with the state fields. It only reads those fields, so it can be
// called again after any change, but not before the three build functions have run.
void CallListenDialog::render() {
    const bool hasUrl = call_.listenUrl && !call_.listenUrl->isEmpty();
    // During a reload recording_ still names the previous file, so the ready face stays up and
    // "Preparing audio..." appears just for a first fetch.
    bodyFaces_->setCurrentIndex(!hasUrl ? 0 : recording_.isEmpty() ? 1 : 2);
    // Shown from 1 to 99: 0 means not started or failed, 100 means done.
    progressBar_->setVisible(progress_ > 0 && progress_ < 100);
    progressBar_->update();
    errorOverlay_->setVisible(error_);
    // The failures are whole sentences, mostly English with a path or an address in them: each reads in the
    // direction of its own first words, also on a right-to-left page.
    errorText_->setText(firstStrongIsolated(errorMessage()));
    playErrorLabel_->setVisible(playError_.has_value());
    playErrorLabel_->setText(firstStrongIsolated(playError_.value_or(QString())));
    saveButton_->setEnabled(!saving_);
    saveButton_->setText(saving_ ? QStringLiteral("Saving...") : QStringLiteral("Save as"));
    saveButton_->setIcon(QIcon(line_icon::pixmap(saving_ ? phone_outline::downloading : phone_outline::download, 16,
                                                 listenGreen, devicePixelRatioF(), 1.8)));
}

// Touches no member after the wait, so the dialog may be gone by the time it resumes.
QCoro::Task<void> CallListenDialog::reload() {
    QCoro::Task<void> run = fetchAndRender();
    co_await std::move(run);
}

// One run from request to playback. It ends in the ready face or the error overlay, or leaves the
// state alone when it was cancelled, the dialog is closing or a reload has taken over. Without a
// URL it returns before changing anything, and the empty face stays.
QCoro::Task<void> CallListenDialog::fetchAndRender() {
    if (!call_.listenUrl || call_.listenUrl->isEmpty())
        co_return;
    // After a wait this object may be deleted while the coroutine still runs, so self has to be
    // tested before a member is read.
    QPointer<CallListenDialog> self(this);
    error_ = false;
    errorMessage_.reset();
    // Starts at 1, not 0, because render() hides the bar at 0.
    progress_ = 1;
    render();
    // Each fetch has its own handle, so cancelling a reload's predecessor never touches the reload; the
    // predecessor goes once its cancelled request has let go of it.
    if (fetch_) {
        fetch_->cancel();
        fetch_->deleteLater();
    }
    auto *fetch = new RecordingFetch(this);
    fetch_ = fetch;
    std::optional<QString> failure;
    try {
        // Captures the guarded pointer, not this, as a report may arrive after the dialog has
        // gone. It repaints the bar without a full render().
        auto progress = [self](int percent) {
            if (self && !self->closing_) {
                self->progress_ = percent;
                self->progressBar_->update();
            }
        };
        QCoro::Task<FetchedRecording> request = fetch->fetch(QUrl(*call_.listenUrl), progress);
        const FetchedRecording recording = co_await std::move(request);
        // self comes first, as the other two tests read members. A fetch_ other than this run's
        // own means that a reload has started meanwhile.
        if (!self || closing_ || fetch_ != fetch) {
            // No player has it (a reload's newer fetch is the one that plays): nothing else would remove it
            // before the application quits.
            QFile::remove(recording.path);
            co_return;
        }
        // A new file has not been handed out yet, so the first play opens it directly and not a
        // copy.
        recordingOpened_ = false;
        QCoro::Task<void> play = playDesktopAudio(recording.path, recording.mimeType);
        co_await std::move(play);
        if (!self || closing_ || fetch_ != fetch)
            co_return;
        // Reached even when no application could open the file: that is told by playError_ on the
        // ready face, while error_ is kept for a failed fetch.
        progress_ = 100;
        render();
        co_return;
    } catch (const RecordingFetchError &error) {
        // A cancel comes from close(), the destructor or a reload. Showing it as an error would
        // cover the newer fetch's progress.
        if (error.kind() == RecordingFetchError::Kind::cancelled)
            co_return;
        failure = error.text();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || closing_ || fetch_ != fetch)
        co_return;
    error_ = true;
    errorMessage_ = failure;
    progress_ = 0;
    render();
}

// Has no suspension point, so it runs to its end within the call, and the Play button can drop the
// task. The path is stored before the launch is tried: if that fails, render() still shows the
// ready face and Save as works.
QCoro::Task<void> CallListenDialog::playDesktopAudio(QString recording, QString mimeType) {
    recording_ = recording;
    mimeType_ = mimeType;
    // Private files of this user's, gone at exit: the player may still be reading one after the dialog closes.
    // A later Play gets a copy of its own, as a player may hold on to or change the file it was given.
    const kivora::Result<QString> written =
        recordingOpened_ ? recording_files::copyPrivate(recording, recording_files::extensionForMime(mimeType))
                         : kivora::Result<QString>(recording);
    recordingOpened_ = true;
    // Shown in the dialog, not only logged: the agent would otherwise press Play and see nothing happen.
    playError_.reset();
    if (!written) {
        printLine(QStringLiteral("Desktop audio launch error: ") + written.error());
        playError_ = QStringLiteral("The recording could not be prepared for playing: ") + written.error();
    } else {
        lastPlayed_ = *written;
        if (!DesktopSeams::openExternalUrl(QUrl::fromLocalFile(*written))) {
            printLine(QStringLiteral("Desktop audio launch error: no application opens ") + *written);
            playError_ = QStringLiteral(
                "No application on this computer can play this recording. Use \"Save as\" to keep it and play "
                "it elsewhere.");
        }
    }
    if (!closing_)
        render();
    co_return;
}

// saving_ keeps a second save from starting while the file dialog is open, and render() shows it
// by disabling the button.
QCoro::Task<void> CallListenDialog::saveRecording() {
    if (recording_.isEmpty() || saving_)
        co_return;
    QPointer<CallListenDialog> self(this);
    saving_ = true;
    render();
    const QString suggested = listen_dialog_text::suggestedFileName(Clock::instance().now(), mimeType_);
    // The chosen file is written even when the dialog has gone meanwhile; only the toast needs the dialog.
    const QString recording = recording_;
    // A failure is told over the window even when the dialog has gone meanwhile, as a row's own save tells it:
    // the agent chose a file and would otherwise believe it written.
    const QPointer<QWidget> host(parentWidget());
    QCoro::Task<std::optional<QString>> asking = recording_actions::askSavePath(this, suggested);
    const std::optional<QString> path = co_await std::move(asking);
    // Worked out before the copy, with self tested first because closing_ is a member.
    const bool shown = self && !closing_;
    // No path means that the agent chose none: nothing is written and no toast appears. The copy
    // is made from the file that was current at the click, even if a reload has replaced
    // recording_ since.
    if (path) {
        const kivora::Result<QString> written = recording_files::copyTo(recording, *path);
        if (!written && host)
            AppToast::error(host, written.error(), QStringLiteral("Save failed"));
        else if (written && shown)
            AppToast::success(this, *written);
    }
    if (!self)
        co_return;
    // Reset after success, failure and a dismissed file dialog alike; otherwise the button would
    // stay disabled.
    saving_ = false;
    if (!closing_)
        render();
}

// Dims the window behind to 65% black (alpha 165); the card is a child and paints over it.
void CallListenDialog::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), QColor(0, 0, 0, int(0.65 * 255))); }

// A press that the card's widgets do not handle travels up to here, with its position in this
// widget's coordinates. The geometry test keeps such a press from closing the dialog.
void CallListenDialog::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && !card_->geometry().contains(event->position().toPoint()))
        close();
}

void CallListenDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    OverlayLayer::keyPressEvent(event);
}
