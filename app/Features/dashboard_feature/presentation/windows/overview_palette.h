#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

#include <optional>

class QWidget;

// The overview's meaningful colours and its icons.
namespace overview {

inline const QColor green{0x10, 0xB9, 0x81};
inline const QColor red{0xEF, 0x44, 0x44};
inline const QColor amber{0xF5, 0x9E, 0x0B};
inline const QColor blue{0x3B, 0x82, 0xF6};
inline const QColor grey{0x6B, 0x72, 0x80};
inline const QColor slate{0x64, 0x74, 0x8B};
inline const QColor violet{0x8B, 0x5C, 0xF6};
inline const QColor indigo{0x63, 0x66, 0xF1};
inline const QColor brand{0x5F, 0xB1, 0x41};

enum class Icon {
    checkCircle,
    clock,
    doNotDisturb,
    coffee,
    group,
    power,
    filledCircle,
    callReceived,
    callMade,
    callMissed,
    phone,
    phoneOff,
    eye,
    timer,
    refresh,
    people,
    dashboard,
    radio,
    chevronDown,
    check,
    arrowOutward,
    arrowBack,
    gear,
    barChart,
    trendingUp,
    liveChannels,
};

// A status's colour from its colour word, in any letter case.
QColor statusColor(const std::optional<QString> &colorWord);
// A status's icon from the words in its name; the first matching row wins.
Icon statusIcon(const std::optional<QString> &name);
// A live channel's colours and icon.
QColor directionColor(const std::optional<QString> &direction);
Icon directionIcon(const std::optional<QString> &direction);
QColor channelStatusColor(const std::optional<QString> &status);
bool channelIsUp(const std::optional<QString> &status);
// An agent's state colour from its whole state word, in any letter case.
QColor agentStateColor(const std::optional<QString> &stateWord);

QPixmap iconPixmap(Icon icon, int size, const QColor &color, qreal devicePixelRatio);

// The start or end side of a view, as absolute sides: English texts read from the left, so neither
// QLabel nor QPainter moves them to the right in an Arabic (right-to-left) window by themselves.
Qt::Alignment startSide(const QWidget *view);
Qt::Alignment endSide(const QWidget *view);

// Surfaces and texts of the overview in either theme.
struct Look {
    bool dark = false;
    QColor pageTop, pageBottom;
    QColor card, cardBorder, shadow;
    QColor text, mutedText, divider, hover;
    QColor accent;

    static Look of(const QWidget *context);
};

} // namespace overview
