/*
 * Holds the shared look and building blocks of the settings pages: colours for the light and dark
 * schemes, cards, rows, badges, buttons, tiles, a switch and a level bar. Pages compute a
 * SettingsLook and pass it to the builders, which write its colours into style sheets at that
 * moment, so a new look needs new widgets. The builders return widgets without a parent, and the
 * caller owns them until a layout takes them. clearLayout() and showBuilt() form a pair around
 * rebuilding a layout that is on screen.
 */
#include "Features/settings_feature/presentation/settings_parts.h"

#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/app/app_environment.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/message_bar_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor amber(0xF5, 0x9E, 0x0B);
const QColor confirmGreen(0x10, 0xB9, 0x81);

// Gives the "#AARRGGBB" form, which style sheets accept. The default name() leaves the alpha out:
// white at alpha 0x1F becomes "#1fffffff" here but a solid "#ffffff" there.
QString rgba(const QColor &colour) { return colour.name(QColor::HexArgb); }

} // namespace

// Picks the colours for one scheme and takes the accent from the active theme at the time of the
// call. The result is a plain copy that does not follow later changes of the theme.
SettingsLook SettingsLook::of(bool isDark) {
    SettingsLook look;
    look.page = isDark ? QColor(0x12, 0x12, 0x12) : QColor(0xF5, 0xF6, 0xF8);
    look.card = isDark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xFF, 0xFF, 0xFF);
    // The border is translucent, about 12 percent white (0x1F of 0xFF) on dark and 9 percent black
    // (0x17 of 0xFF) on light, so it has to reach style sheets through a form that keeps the
    // alpha.
    look.border = isDark ? QColor(0xFF, 0xFF, 0xFF, 0x1F) : QColor(0x00, 0x00, 0x00, 0x17);
    look.text = isDark ? CColors::textWhite : CColors::textPrimary;
    look.muted = isDark ? QColor(0xA8, 0xA8, 0xA8) : QColor(0x6B, 0x6B, 0x6B);
    // A theme without a valid primary colour falls back to the fixed one, so the accent is not
    // written into styles as an invalid colour.
    look.accent =
        ActiveTheme::of().colorScheme.primary.isValid() ? ActiveTheme::of().colorScheme.primary : CColors::primary;
    look.accentTint = CColors::withOpacity(look.accent, isDark ? 0.20 : 0.12);
    return look;
}

SettingsSwitch::SettingsSwitch(bool on, QColor accent, QWidget *parent) : QAbstractButton(parent), accent_(accent) {
    // Must precede setChecked(), which has no effect on a button that is not checkable.
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

// Draws a pill-shaped track, its radius half the height, with a white knob 3 pixels in from the
// edges. The colours depend on the checked and enabled state, the knob's side on the checked state
// and the layout direction.
void SettingsSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = isChecked() ? accent_ : QColor(0x9E, 0x9E, 0x9E);
    if (!isEnabled())
        track = CColors::withOpacity(track, 0.55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const qreal knob = height() - 6;
    // The knob sits at the end side when on, in either layout direction.
    const bool atRight = isChecked() != (layoutDirection() == Qt::RightToLeft);
    // In a switch of 46 by 26, for example, the knob is 20 across and its left edge lies at 3 or
    // at 46 - 20 - 3 = 23.
    const qreal x = atRight ? width() - knob - 3 : 3;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, 3, knob, knob));
}

namespace settings_parts {

QWidget *sectionTitle(const QString &title, SymbolIcon icon, const SettingsLook &look) {
    QLabel *label = nullptr;
    QWidget *line = iconText(icon, 24, title, look.text, &label);
    label->setObjectName(QStringLiteral("settingsSectionTitle"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 700;").arg(look.text.name()));
    return line;
}

// Puts an icon and a text in one row and returns the text's label through the last argument, for
// the caller to name and style. That pointer is written without a test, so it must not be null.
QWidget *iconText(SymbolIcon icon, int iconSize, const QString &text, const QColor &iconColour, QLabel **label) {
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(symbol_icon::label(icon, iconSize, iconColour), 0, Qt::AlignVCenter);
    auto *words = new QLabel(text);
    // As plain text, a title containing tags is shown as written; a QLabel left to itself would
    // detect and render rich text.
    words->setTextFormat(Qt::PlainText);
    row->addWidget(words, 1);
    *label = words;
    return line;
}

// Pairs a small icon with a wrapping note. An invalid colour means the look's muted one, for the
// icon and the words alike. A name given for the text also names the row: "warning" yields the
// label "warning" and the row "warningRow".
QWidget *iconNote(SymbolIcon icon, const QString &text, const SettingsLook &look, QColor colour,
                  const QString &textName) {
    const QColor ink = colour.isValid() ? colour : look.muted;
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Aligned to the top so that the icon stays beside the first line when the note wraps.
    row->addWidget(symbol_icon::label(icon, 14, ink), 0, Qt::AlignTop);
    QLabel *words = note(text, look, ink);
    if (!textName.isEmpty()) {
        words->setObjectName(textName);
        line->setObjectName(textName + QStringLiteral("Row"));
    }
    row->addWidget(words, 1);
    return line;
}

// An invalid colour selects the muted one. The colour is written without its alpha, so a
// translucent one comes out opaque.
QLabel *note(const QString &text, const SettingsLook &look, QColor colour) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg((colour.isValid() ? colour : look.muted).name()));
    return label;
}

// Returns the frame and, through layout, the column to fill; that pointer must not be null. An
// invalid border colour selects the look's own. The style is bound to the object name
// "settingsCard", so a caller that renames the frame has to set the style again.
QWidget *card(const SettingsLook &look, QVBoxLayout **layout, QColor border) {
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("settingsCard"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#settingsCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(rgba(look.card), rgba(border.isValid() ? border : look.border)));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    *layout = column;
    return frame;
}

namespace {

// A tile tinted with 16 percent of the colour, with the icon in the full colour at half the tile's
// side. A side of 40 gives an icon of 20.
QLabel *iconTile(SymbolIcon icon, QColor colour, int side) {
    auto *tile = new QLabel;
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(side, side);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(rgba(CColors::withOpacity(colour, 0.16))));
    symbol_icon::show(tile, icon, side / 2, colour);
    return tile;
}

// Stacks a heading over an optional subtitle. The extra widget follows the heading directly, and
// the stretch after them keeps both at the start side. With an empty subtitle no label is added,
// so no blank line takes up height.
QWidget *titleBlock(const QString &title, const QString &subtitle, const SettingsLook &look, QWidget *extra = nullptr) {
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(look.text.name()));
    top->addWidget(heading);
    if (extra)
        top->addWidget(extra);
    top->addStretch(1);
    column->addLayout(top);
    if (!subtitle.isEmpty())
        column->addWidget(note(subtitle, look));
    return block;
}

} // namespace

QWidget *infoCard(const QString &title, const QString &subtitle, SymbolIcon icon, const SettingsLook &look,
                  std::initializer_list<QWidget *> rows) {
    QVBoxLayout *column = nullptr;
    QWidget *frame = card(look, &column);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(iconTile(icon, look.accent, 40));
    head->addWidget(titleBlock(title, subtitle, look), 1);
    column->addLayout(head);
    // Null entries are skipped, which lets a caller write a conditional row straight into the
    // list. The rows given become children of the card.
    for (QWidget *row : rows) {
        if (row)
            column->addWidget(row);
    }
    return frame;
}

// Wraps the text in an eliding label and leaves the layout to the overload that takes a widget.
QWidget *infoRow(const QString &label, const QString &value, const SettingsLook &look) {
    // The value gives way to the label: a long one is cut, the whole of it in the tooltip.
    auto *text = new ElidedLabel(value, nullptr, ElidedLabel::Tip::always);
    text->setObjectName(QStringLiteral("settingsInfoValue"));
    text->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look.text.name()));
    return infoRow(label, text, look);
}

// The common base of the infoRow() overloads: label first, then a stretch, then the value at the
// end side. The overload with an icon depends on this order and on the layout being a QHBoxLayout.
QWidget *infoRow(const QString &label, QWidget *value, const SettingsLook &look) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("settingsInfoRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 0);
    auto *name = new QLabel(label);
    name->setObjectName(QStringLiteral("settingsInfoLabel"));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(look.muted.name()));
    line->addWidget(name);
    line->addStretch(1);
    line->addWidget(value);
    return row;
}

QWidget *infoRow(SymbolIcon icon, QColor iconColour, const QString &label, const QString &value,
                 const SettingsLook &look) {
    QWidget *row = infoRow(label, value, look);
    auto *line = static_cast<QHBoxLayout *>(row->layout());
    // Inserted in front of the finished row, the icon first and the gap second, which gives icon,
    // gap, label, stretch and value.
    line->insertWidget(0, symbol_icon::label(icon, 16, iconColour));
    line->insertSpacing(1, 6);
    return row;
}

QWidget *groupHeader(SymbolIcon icon, const QString &title, const QString &subtitle, QColor colour,
                     const SettingsLook &look) {
    auto *header = new QWidget;
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, 10, 0, 0);
    line->setSpacing(10);
    auto *mark = new QFrame;
    mark->setFixedSize(4, 34);
    // A radius of 2 on a bar 4 wide gives it fully rounded ends.
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(colour.name()));
    line->addWidget(mark);
    line->addWidget(symbol_icon::label(icon, 20, colour));
    line->addWidget(titleBlock(title, subtitle, look), 1);
    return header;
}

QLabel *badge(const QString &text, QColor colour) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText); // may carry the extension or a version from the server
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 1px 6px; "
                                        "font-size: 10px; font-weight: 700;")
                             .arg(rgba(CColors::withOpacity(colour, 0.18)), colour.name()));
    return label;
}

// A filled button has a solid ground with white text and darkens under the pointer; an outlined
// one has a transparent ground with coloured text and takes a 12 percent tint. The colour given
// serves for both, so one call covers a main and a secondary action.
QString buttonStyle(QColor colour, bool filled) {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                          "padding: 0 14px; font-weight: 600; text-align: center; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:disabled { color: %5; border-color: %5; }")
        .arg(filled ? colour.name() : QStringLiteral("transparent"), filled ? QStringLiteral("white") : colour.name(),
             colour.name(), filled ? colour.darker(110).name() : rgba(CColors::withOpacity(colour, 0.12)),
             rgba(CColors::withOpacity(colour, 0.5)));
}

QPushButton *button(const QString &text, QColor colour, bool filled) {
    auto *push = new QPushButton(text);
    push->setCursor(Qt::PointingHandCursor);
    push->setMinimumHeight(36);
    push->setStyleSheet(buttonStyle(colour, filled));
    return push;
}

QPushButton *button(SymbolIcon icon, const QString &text, QColor colour, bool filled) {
    QPushButton *push = button(text, colour, filled);
    // The icon takes the colour of the text set in buttonStyle(): white on a filled button, the
    // button's own colour on an outlined one.
    push->setIcon(symbol_icon::icon(icon, filled ? QColor(Qt::white) : colour, push, 16));
    push->setIconSize(QSize(16, 16));
    push->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(icon)));
    // The button keeps the direction it inherits: the style places the icon by the button's direction and the
    // label by the application's, so a button turned the other way puts its label at the far edge, away from the
    // icon. The style's "text-align: center" keeps the two together in the middle.
    return push;
}

QLabel *solidTile(SymbolIcon icon, QColor colour, int side) {
    auto *tile = new QLabel;
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(side, side);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(colour.name()));
    symbol_icon::show(tile, icon, side / 2, Qt::white);
    return tile;
}

// Shows the logo on a tinted tile. When the picture cannot be loaded, a phone icon in the accent
// colour takes its place, so the tile is not left empty.
QLabel *logoTile(int side, const SettingsLook &look) {
    auto *logo = new QLabel;
    logo->setAlignment(Qt::AlignCenter);
    logo->setFixedSize(side, side);
    const QPixmap picture(AppEnvironment::assetPath(QStringLiteral("assets/logos/logo.png")));
    // The picture is fitted into three quarters of the side, in whole pixels: 30 for a side of 40,
    // 37 for one of 50.
    const int inner = side * 3 / 4;
    if (picture.isNull())
        symbol_icon::show(logo, SymbolIcon::phone, side / 2, look.accent);
    else
        logo->setPixmap(picture.scaled(inner, inner, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; font-size: %3px;")
                            .arg(rgba(look.accentTint))
                            .arg(side / 5)
                            .arg(side * 2 / 5));
    return logo;
}

// The request goes in before the bar is placed, because placeMessageBar() takes the height from
// the bar's size hint, which should already reflect the new text.
void showMessage(MessageBarArea *bar, const QString &text, const QColor &background, const QRect &area) {
    MessageBarRequest request;
    request.text = text;
    request.background = background;
    bar->showMessageBar(request);
    placeMessageBar(bar, area);
}

// Centres the bar at the bottom of area, at most 560 wide and with 16 pixels free at the sides and
// below. In an area of 1000 by 700 at the origin, a bar 44 high gets x = 220 and y = 700 - 44 - 16
// = 640. It is separate from showMessage() so that a bar can be placed again when the area
// changes.
void placeMessageBar(MessageBarArea *bar, const QRect &area) {
    const int width = std::min(560, area.width() - 32);
    const int height = std::max(44, bar->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height; the + 1
    // makes up for that.
    bar->setGeometry(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height - 16, width, height);
    bar->raise();
}

// Empties a layout, nested ones included, but leaves the layout itself in place to be filled
// again. Widgets are deleted later through the event loop, which lets a widget's own signal
// handler call this.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide(); // off the screen now, not under what replaces it until the deletion lands
            widget->deleteLater();
        } else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // takeAt() hands the item over, so it has to be deleted here. For a nested layout the item
        // is that layout itself, emptied by the call above.
        delete item;
    }
}

// Shows the widgets of a freshly filled layout at once, going down into nested layouts, instead of
// leaving it to the queued show that Qt posts for widgets added under a visible parent.
void showBuilt(QLayout *layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            // A widget that was hidden on purpose carries both marks and stays hidden; one that
            // has not been shown yet is hidden without the explicit flag.
            if (!(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                widget->show();
        } else if (QLayout *inner = item->layout()) {
            showBuilt(inner);
        }
    }
}

// Builds a card with a switch for one option, followed by notes that depend on its state. The card
// is a snapshot of options: a stored change shows up when the card is built again with the new
// value.
QWidget *facilityCard(const FacilityCardOptions &options, const SettingsLook &look) {
    QVBoxLayout *column = nullptr;
    QWidget *frame = card(look, &column, options.value ? CColors::withOpacity(options.colour, 0.6) : QColor());
    frame->setObjectName(options.objectName);
    // Renaming the frame takes it out of reach of the rule card() wrote for "settingsCard", so the
    // rule is repeated under the new name. The name becomes part of the selector and has to be a
    // plain identifier, without spaces or colons.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                             .arg(options.objectName, rgba(look.card),
                                  rgba(options.value ? CColors::withOpacity(options.colour, 0.6) : look.border)));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(iconTile(options.icon, options.colour, 40));
    row->addWidget(titleBlock(options.title, options.description, look,
                              options.badge.isEmpty() ? nullptr : badge(options.badge, options.colour)),
                   1);
    auto *toggle = new SettingsSwitch(options.value, options.colour);
    toggle->setObjectName(QStringLiteral("switch"));
    toggle->setEnabled(!options.locked);
    if (options.onChange) {
        // Copied out, because the callback outlives the options passed by reference.
        auto onChange = options.onChange;
        // Qt has already flipped the switch when clicked arrives, and on is the state asked for.
        // Setting it back does not emit clicked again, so the handler does not call itself.
        QObject::connect(toggle, &QAbstractButton::clicked, toggle, [toggle, onChange](bool on) {
            toggle->setChecked(!on); // the switch moves once the change is stored
            onChange(on);
        });
    }
    row->addWidget(toggle, 0, Qt::AlignTop);
    column->addLayout(row);
    // Captures by reference, which holds since it is used just within this function. The name is
    // passed on to iconNote(), which derives the row's name from it.
    auto addNote = [&](const QString &name, SymbolIcon icon, const QString &text, QColor colour) {
        column->addWidget(iconNote(icon, text, look, colour, name));
    };
    // The warning and the onNote appear while the option is on, the lock note whether it is on or
    // off. An option that is on, locked and has both texts shows the three in the order warning,
    // lock, onNote.
    if (options.value && !options.warning.isEmpty())
        addNote(QStringLiteral("warning"), SymbolIcon::warning, options.warning, amber);
    if (options.locked)
        addNote(QStringLiteral("lockNote"), SymbolIcon::lock, settings_texts::plain(settings_texts::managedByCompany),
                look.muted);
    if (options.value && !options.onNote.isEmpty())
        addNote(QStringLiteral("onNote"), SymbolIcon::check, options.onNote, confirmGreen);
    return frame;
}

} // namespace settings_parts

// The starting level is stored as given, without the clamp of setLevel(), so it must already lie
// between 0.0 and 1.0.
SettingsLevelRow::SettingsLevelRow(double level, QWidget *parent) : QWidget(parent), level_(level) {
    setObjectName(QStringLiteral("micLevelRow"));
    setMinimumHeight(22);
}

// Clamped because the bar's width and the percentage are both computed from the level: 1.3 is kept
// as 1.0, so the fill cannot run past its track.
void SettingsLevelRow::setLevel(double level) {
    level_ = std::clamp(level, 0.0, 1.0);
    update();
}

// The conversion cuts the fraction off instead of rounding: 0.999 reads "99%", and "100%" takes a
// full 1.0.
QString SettingsLevelRow::percentText() const { return QString::number(int(level_ * 100)) + QLatin1Char('%'); }

// The comparison is strict, so a level of exactly 0.7 is still green and anything above it turns
// orange.
QColor SettingsLevelRow::barColour() const { return level_ > 0.7 ? QColor(0xFF, 0x98, 0x00) : confirmGreen; }

void SettingsLevelRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    // Laid out left to right, then mirrored as a whole in a right-to-left layout.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrors a box about the middle of the widget. At a width of 300, a box from 30 to 80 lands
    // at 300 - 80 = 220 and ends at 270. Shapes drawn here go through it, or they would stay on
    // the left side in a right-to-left layout.
    auto visual = [&](const QRectF &box) {
        return rtl ? QRectF(width() - box.right(), box.top(), box.width(), box.height()) : box;
    };
    const int iconSize = 18;
    painter.drawPixmap(visual(QRectF(2, (height() - iconSize) / 2, iconSize, iconSize)).topLeft(),
                       symbol_icon::pixmap(SymbolIcon::wave, iconSize, text, devicePixelRatioF()));
    const int percentWidth = 44;
    // The track starts past the icon and leaves 8 pixels before the percentage. At a width of 300
    // it is 300 - 30 - 44 - 8 = 218 wide and ends at 248, and the text box starts at 256.
    const QRectF track(30, height() / 2.0 - 4, width() - 30 - percentWidth - 8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CColors::withOpacity(text, 0.15));
    painter.drawRoundedRect(visual(track), 4, 4);
    painter.setBrush(barColour());
    // The fill is narrowed before it is mirrored, so it grows from the start side in both
    // directions. A level of 0.5 on a track of 218 fills 109.
    QRectF filled = track;
    filled.setWidth(track.width() * level_);
    painter.drawRoundedRect(visual(filled), 4, 4);
    painter.setPen(text);
    painter.drawText(visual(QRectF(width() - percentWidth, 0, percentWidth, height())), Qt::AlignCenter, percentText());
}
