/*
 * Shows a bordered box with a heading and one bullet line for each unsaved write. setWrites
 * replaces the list, rebuilds the text from it and shows or hides the box. The fixed words are
 * chosen in the constructor, so the view's TextLanguage has to be alive then.
 */
#include "Features/auth_feature/presentation/widgets/unsaved_writes_notice.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "core/utils/bidi_text.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace signin;

UnsavedWritesNotice::UnsavedWritesNotice(bool dark, QWidget *parent)
    : QWidget(parent), dark_(dark),
      noAnswer_(text("no answer came before you were signed out, so it may not have been saved",
                     "لم يصل رد قبل تسجيل خروجك، فربما لم يُحفظ")) {
    setObjectName(QStringLiteral("unsavedWritesNotice"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    const QColor ink = dark ? rgb(0xFCA5A5) : rgb(0x991B1B);
    heading_ = plainLabel(text("Not saved when you were signed out:", "لم يُحفظ عند تسجيل خروجك:"),
                          typeface(13, QFont::DemiBold), ink, this);
    heading_->setWordWrap(true);
    column->addWidget(heading_);
    // Records and the server's words: text, never markup.
    list_ = plainLabel(QString(), typeface(13), ink, this);
    list_->setObjectName(QStringLiteral("unsavedWrites"));
    list_->setWordWrap(true);
    column->addWidget(list_);
    // Maximum makes the size hint the upper limit, so a layout with spare height does not stretch
    // the box beyond its text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    hide();
}

void UnsavedWritesNotice::setWrites(const QList<UnsavedWrite> &writes) {
    writes_ = writes;
    // lines() reads writes_, so the new list has to be stored first.
    list_->setText(lines().join(QLatin1Char('\n')));
    setVisible(!writes_.isEmpty());
}

QStringList UnsavedWritesNotice::lines() const {
    QStringList lines;
    for (const UnsavedWrite &write : writes_) {
        // The record as the CRM pages name it, and the server's words, each in its own direction.
        const QString what = write.refusal ? firstStrongIsolated(*write.refusal) : noAnswer_;
        // A record "Lead 12" refused with "Locked" reads "• Lead 12: Locked". Isolating both parts
        // keeps an Arabic name from pulling the colon or the other part out of place.
        lines << QStringLiteral("• ") + firstStrongIsolated(write.record) + QStringLiteral(": ") + what;
    }
    return lines;
}

void UnsavedWritesNotice::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(dark_ ? withOpacity(rgb(errorRedRgb), 0.5) : rgb(0xFCA5A5), 1));
    painter.setBrush(dark_ ? withOpacity(rgb(errorRedRgb), 0.12) : rgb(0xFEF2F2));
    // The half-pixel inset centres the 1-pixel border on whole pixels and keeps it inside the
    // widget: at width 200 it runs from 0.5 to 199.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
