#include "core/widgets/left_to_right.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace {

// Where the widget's text would sit in the application's direction, as an absolute alignment: a left-to-right
// widget then puts it in the same place. The alignment asked for first is kept, so that each language starts
// from it.
void alignAsThePage(QWidget *widget, Qt::Alignment wanted) {
    const Qt::Alignment visual = QStyle::visualAlignment(QGuiApplication::layoutDirection(), wanted);
    const Qt::Alignment absolute = (wanted & Qt::AlignHCenter) ? visual : visual | Qt::AlignAbsolute;
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        field->setAlignment(absolute);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setAlignment(absolute);
}

} // namespace

void keepLeftToRight(QWidget *widget) {
    Qt::Alignment wanted = Qt::AlignLeft | Qt::AlignVCenter;
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        wanted = field->alignment();
    else if (auto *label = qobject_cast<QLabel *>(widget))
        wanted = label->alignment();
    widget->setLayoutDirection(Qt::LeftToRight);
    alignAsThePage(widget, wanted);
    QObject::connect(qGuiApp, &QGuiApplication::layoutDirectionChanged, widget,
                     [widget, wanted] { alignAsThePage(widget, wanted); });
}

QAction *addPageLeadingIcon(QLineEdit *field, const QIcon &icon) {
    auto *action = new QAction(icon, QString(), field);
    const auto place = [field, action] {
        const bool pageStartsLeft = QGuiApplication::layoutDirection() == Qt::LeftToRight;
        const bool fieldStartsLeft = field->layoutDirection() == Qt::LeftToRight;
        field->removeAction(action);
        field->addAction(action,
                         pageStartsLeft == fieldStartsLeft ? QLineEdit::LeadingPosition : QLineEdit::TrailingPosition);
    };
    place();
    QObject::connect(qGuiApp, &QGuiApplication::layoutDirectionChanged, action, place);
    return action;
}
