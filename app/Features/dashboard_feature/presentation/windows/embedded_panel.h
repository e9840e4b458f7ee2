#pragma once

#include <QString>
#include <QWidget>

#include <functional>

enum class EmbeddedPanelType { answeredCalls, missedCalls, outboundCalls, settings };

// "EmbeddedPanelType.answeredCalls" and so on.
QString toString(EmbeddedPanelType type);

// A call list over the whole overview: a 70-px header with a back arrow, the kind's icon and title and
// "Back to Dashboard", and the list below, embedded (without its page header).
class EmbeddedPanel : public QWidget {
public:
    EmbeddedPanel(EmbeddedPanelType type, std::function<void()> onClose, QWidget *parent = nullptr);

    EmbeddedPanelType type() const { return type_; }
    QString title() const;
    QWidget *body() const { return body_; }

    static QString titleOf(EmbeddedPanelType type);

private:
    EmbeddedPanelType type_;
    QWidget *body_;
};
