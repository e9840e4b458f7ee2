/*
 * Builds a column of icon, title, error text and, when a hangup callback is given, a button that
 * takes it as its tap action. The colours are read once in the constructor, so a view already on
 * screen keeps the ones it was built with. The child widgets do the painting, and Qt's parent
 * ownership deletes them with the view.
 */
#include "Features/dial_features/dial_panel/presentation/dial_panel_error_view.h"

#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class ErrorIcon : public QWidget {
public:
    explicit ErrorIcon(QWidget *parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintDialIcon(painter, QRectF(rect()), DialIcon::error, DialPanelLook::red);
    }
};

} // namespace

DialPanelErrorView::DialPanelErrorView(const QString &errorText, std::function<void()> hangup, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dialPanelErrorView"));
    const DialPanelLook look = DialPanelLook::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // vertically centred.
    column->addStretch(1);
    column->addWidget(new ErrorIcon(this), 0, Qt::AlignHCenter);
    auto *title = new QLabel(QString::fromUtf16(dial_texts::errorTitle), this);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    auto *detail = new QLabel(errorText, this);
    detail->setObjectName(QStringLiteral("errorDetail"));
    // Without this, QLabel would guess the format, and an error text holding angle brackets could
    // be rendered as rich text.
    detail->setTextFormat(Qt::PlainText); // the failure's own words
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    QFont detailFont = detail->font();
    detailFont.setPixelSize(12);
    detail->setFont(detailFont);
    // Editing a copy of the label's palette changes WindowText alone, the role QLabel draws its
    // text with.
    for (QLabel *label : {title, detail}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, label == title ? look.text : look.mutedText);
        label->setPalette(palette);
        column->addWidget(label);
    }
    // An empty std::function counts as false, so passing none leaves out both the button and its
    // spacing.
    if (hangup) {
        auto *button = new RoundCallButton(DialIcon::callEnd, DialPanelLook::redDeep, 55, this);
        button->setObjectName(QStringLiteral("hangupButton"));
        button->setAccessibleName(QStringLiteral("Hang up"));
        button->setOnTap(std::move(hangup));
        column->addSpacing(16);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

void DialPanelErrorView::paintEvent(QPaintEvent *) {}
