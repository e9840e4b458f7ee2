#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

// Whether a widget shows all of its text: by the widget's own geometry and font, as the text is laid out.
namespace label_fit {

inline QString nameOf(const QWidget *widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Whether a shown text keeps nothing of what it stands for: an ellipsis alone (with spaces and direction marks), or
// nothing at all where there is a full text to show.
inline bool whollyElided(const QString &shown, const QString &full = {}) {
    QString left;
    for (const QChar c : shown) {
        if (!c.isSpace() && c.category() != QChar::Other_Format)
            left += c;
    }
    return left == QString(QChar(0x2026)) || (left.isEmpty() && !full.trimmed().isEmpty());
}

// Why the label cuts its text without an ellipsis ("name \"text\" (120 of 180 px)"), or empty when the text
// reads whole. An eliding label (the ellipsis is in its text) must keep some of its text; rich text is left
// alone; a word-wrapped label needs the height its text takes at its width, any other the width of its longest
// line.
inline QString cut(const QLabel *label) {
    const QString text = label->text();
    const QString full = label->property("fullText").toString();
    const QString name = nameOf(label);
    if (whollyElided(text, full))
        return QStringLiteral("%1 \"%2\" elided to nothing (%3 px)")
            .arg(name, full.isEmpty() ? text : full)
            .arg(label->width());
    if (text.isEmpty() || text.contains(QChar(0x2026)) || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return {};
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            return QStringLiteral("%1 \"%2\" (%3 of %4 px high)").arg(name, text).arg(label->height()).arg(needed);
        return {};
    }
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const int room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
    if (widest > room)
        return QStringLiteral("%1 \"%2\" (%3 of %4 px)").arg(name, text).arg(room).arg(widest);
    const int high = lines.size() * metrics.height();
    if (lines.size() > 1 && high > label->contentsRect().height() + 1)
        return QStringLiteral("%1 \"%2\" (%3 of %4 px high)")
            .arg(name, text)
            .arg(label->contentsRect().height())
            .arg(high);
    return {};
}

// A button's text as drawn: "&&" is an ampersand, a single "&" marks the mnemonic and takes no room.
inline QString drawnText(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Why a button of the style's own drawing cuts its text, or empty. Buttons that paint themselves are left out:
// where their text goes is theirs to say. The room is the contents rectangle the style draws the label in.
inline QString cut(const QAbstractButton *button) {
    const QString text = drawnText(button->text());
    if (text.isEmpty())
        return {};
    const QString name = nameOf(button);
    if (whollyElided(text, button->property("fullText").toString()))
        return QStringLiteral("%1 \"%2\" elided to nothing").arg(name, button->property("fullText").toString());
    if (text.contains(QChar(0x2026)))
        return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    int needed = button->fontMetrics().horizontalAdvance(text);
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        contents = QStyle::SE_PushButtonContents;
        if (!option.icon.isNull())
            needed += option.iconSize.width() + 4;
    } else if (qobject_cast<const QCheckBox *>(button)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton *>(button)) {
        contents = QStyle::SE_RadioButtonContents;
    } else if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
            (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !option.icon.isNull()))
            return {};
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !option.icon.isNull())
            needed += option.iconSize.width() + 4;
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        const int room = button->contentsRect().width() - 2 * frame;
        if (needed > room)
            return QStringLiteral("%1 \"%2\" (%3 of %4 px)").arg(name, text).arg(room).arg(needed);
        return {};
    } else {
        return {};
    }
    // The style draws the label in its contents rectangle without clipping it there: a push button's text,
    // centred, is cut where it reaches past the button's edges; a check box's runs from its start to the far edge.
    const QRect area = button->style()->subElementRect(contents, &option, button);
    const int room = contents == QStyle::SE_PushButtonContents
                         ? 2 * std::min(area.center().x() + 1, button->width() - 1 - area.center().x())
                         : std::min(area.right() + 1, button->width() - area.left());
    if (needed > room)
        return QStringLiteral("%1 \"%2\" (%3 of %4 px)").arg(name, text).arg(room).arg(needed);
    return {};
}

// Why a tab of the bar cuts its label, or empty: a tab the bar cannot scroll to that reaches past its edge, or a
// label the bar elides to nothing.
inline QString cut(const QTabBar *bar) {
    for (int tab = 0; tab < bar->count(); ++tab) {
        const QString text = drawnText(bar->tabText(tab));
        const QRect rect = bar->tabRect(tab);
        if (text.isEmpty() || !bar->isTabVisible(tab))
            continue;
        if (!bar->usesScrollButtons() && (rect.left() < 0 || rect.right() > bar->width() - 1))
            return QStringLiteral("%1 tab \"%2\" reaches past the bar (%3 to %4 of %5 px)")
                .arg(nameOf(bar), text)
                .arg(rect.left())
                .arg(rect.right())
                .arg(bar->width());
        // The bar sizes a tab as its text and this space beside it.
        const int room = rect.width() - bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        const int needed = bar->fontMetrics().horizontalAdvance(text);
        if (bar->elideMode() != Qt::ElideNone) {
            if (whollyElided(bar->fontMetrics().elidedText(text, bar->elideMode(), room)))
                return QStringLiteral("%1 tab \"%2\" elided to nothing").arg(nameOf(bar), text);
        } else if (needed > room + 1) {
            return QStringLiteral("%1 tab \"%2\" (%3 of %4 px)").arg(nameOf(bar), text).arg(room).arg(needed);
        }
    }
    return {};
}

// Why an empty field cuts its placeholder, or empty: the field draws it elided in the room its frame, margins
// and side buttons leave.
inline QString cut(const QLineEdit *field) {
    const QString text = field->placeholderText();
    if (text.isEmpty() || !field->text().isEmpty())
        return {};
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth =
        field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    int room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width();
    room -= field->textMargins().left() + field->textMargins().right() + 2 * 2;
    // The clear button and the actions sit inside the field, each with a quarter of the small icon size beside it.
    const int beside = field->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, field) / 4;
    for (const QWidget *side : field->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (side->isVisibleTo(field) && side->geometry().intersects(field->rect()))
            room -= side->width() + beside;
    }
    const int needed = field->fontMetrics().horizontalAdvance(text);
    if (needed > room)
        return QStringLiteral("%1 placeholder \"%2\" (%3 of %4 px)").arg(nameOf(field), text).arg(room).arg(needed);
    return {};
}

// Every label, button, tab bar and empty field among widgets that cuts its text.
inline QStringList cutTexts(const QList<QWidget *> &widgets) {
    QStringList found;
    for (const QWidget *widget : widgets) {
        QString why;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            why = cut(label);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            why = cut(button);
        else if (const auto *bar = qobject_cast<const QTabBar *>(widget))
            why = cut(bar);
        else if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            why = cut(field);
        if (!why.isEmpty())
            found << QStringLiteral("cut: ") + why;
    }
    return found;
}

// Every label among widgets that cuts its text.
inline QStringList cutLabels(const QList<QWidget *> &widgets) {
    QStringList found;
    for (const QWidget *widget : widgets) {
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const QString why = cut(label);
            if (!why.isEmpty())
                found << QStringLiteral("cut: ") + why;
        }
    }
    return found;
}

// Every label under root shown with it that cuts its text.
inline QStringList cutLabels(const QWidget *root) {
    QList<QWidget *> shown;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root))
            shown << label;
    }
    return cutLabels(shown);
}

} // namespace label_fit
