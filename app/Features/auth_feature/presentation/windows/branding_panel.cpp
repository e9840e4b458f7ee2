/*
 * Builds and paints the brand side of the sign-in screen, as a full panel and as a narrow sidebar.
 * Each constructor lays out its texts once, in the language in effect at that moment. Painting
 * goes in layers: the gradient, the circles at the animation's current value, then the shadows,
 * with Qt drawing the child widgets on top. The animation is shared and held by reference, so it
 * has to outlive the panels; its ticks repaint only the areas of the circles.
 */
#include "Features/auth_feature/presentation/windows/branding_panel.h"

#include "Features/auth_feature/presentation/widgets/icon_view.h"
#include "Features/auth_feature/presentation/widgets/rounded_card.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/windows/background_animation.h"
#include "Features/auth_feature/presentation/windows/circle_pattern_painter.h"
#include "core/app/app_environment.h"
#include "core/widgets/cached_picture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace signin;

namespace {

// lineHeight is a multiple of the font's own height and sets only a minimum for the whole label: a
// height of 24 at 1.7 gives 41 pixels. It does not space the lines of wrapped text apart, and 0
// leaves the label at its natural height.
QLabel *brandText(const QString &text, const QFont &font, const QColor &color, QWidget *parent, qreal lineHeight = 0) {
    QLabel *label = plainLabel(text, font, color, parent);
    if (lineHeight > 0)
        label->setMinimumHeight(qRound(QFontMetricsF(font).height() * lineHeight));
    return label;
}

// An icon in a translucent white box.
QWidget *iconBox(SignInIcon icon, int iconSize, int inset, qreal radius, bool bordered, QWidget *parent) {
    auto *box = new RoundedCard(white(0.15), radius, parent, bordered ? white(0.2) : QColor(Qt::transparent));
    // The inset counts on both sides: an icon of 24 with an inset of 14 gives a box of 52.
    box->setFixedSize(iconSize + 2 * inset, iconSize + 2 * inset);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(icon, iconSize, Qt::white, box), 0, Qt::AlignCenter);
    return box;
}

// A feature of the brand panel: icon box, title and subtitle.
QWidget *featureItem(SignInIcon icon, const QString &title, const QString &subtitle, QWidget *parent) {
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    row->addWidget(iconBox(icon, 24, 14, 14, true, item));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // This stretch and the one below the subtitle keep the two lines together, centred beside the
    // icon box.
    texts->addStretch();
    texts->addWidget(brandText(title, typeface(17, QFont::DemiBold), Qt::white, item));
    texts->addWidget(brandText(subtitle, typeface(14), white(0.7), item));
    texts->addStretch();
    row->addLayout(texts, 1);
    return item;
}

QWidget *compactFeatureItem(SignInIcon icon, const QString &label, QWidget *parent) {
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconBox(icon, 18, 8, 10, false, item));
    // Needs no stretches around it: the label fills the height of the row, and plainLabel centres
    // its text vertically.
    row->addWidget(brandText(label, typeface(13, QFont::Medium), Qt::white, item), 1);
    return item;
}

QWidget *statItem(const QString &value, const QString &label, QWidget *parent) {
    auto *item = new QWidget(parent);
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(brandText(value, typeface(24, QFont::Bold), Qt::white, item));
    column->addWidget(brandText(label, typeface(13), white(0.7), item));
    return item;
}

// Repaints what the circles cover as they drift, not the whole panel.
void repaintCirclesOnTick(BackgroundAnimation &animation, QWidget *panel, double scale) {
    repaintOnTick(animation, panel, [scale](QSizeF area, double from, double to) {
        // Compares the circles at the last shown and the current value. The scale has to be the
        // one used in paintEvent, or the region would miss parts of the circles and leave traces
        // behind.
        return AnimatedCirclePatternPainter(to, scale).changedRegion(AnimatedCirclePatternPainter(from, scale), area);
    });
}

} // namespace

// The box is a square of the logo plus the inset on both sides: 72 and 20 give 112. The shadow is
// only stored here, since a widget cannot paint outside its own rectangle.
LogoBox::LogoBox(int logoSize, int inset, qreal radius, BoxShadow shadow, QWidget *parent)
    : QWidget(parent), logoSize_(logoSize), radius_(radius), shadow_(shadow) {
    setFixedSize(logoSize + 2 * inset, logoSize + 2 * inset);
}

QPixmap LogoBox::logo() {
    // Loaded on the first call and kept for the rest of the run. A QPixmap needs the GUI
    // application to exist, so this cannot be called during static initialisation.
    static const QPixmap image(AppEnvironment::assetPath(QStringLiteral("assets/logos/logo.png")));
    return image;
}

QPixmap LogoBox::logo(int side, qreal devicePixelRatio) {
    const QPixmap image = logo();
    // A logo that failed to load goes back as a null pixmap, and no picture is made for it.
    if (image.isNull())
        return image;
    // The image is captured by value, so the drawing function does not depend on this call's local
    // variable.
    return sharedPicture(QStringLiteral("logo"), QSize(side, side), devicePixelRatio, [image](QPainter &p, QSize size) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fills the whole square, so the logo file is expected to be square itself.
        p.drawPixmap(QRectF(QPointF(), size), image, QRectF(image.rect()));
    });
}

void LogoBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    const QPixmap image = logo(logoSize_, devicePixelRatioF());
    // Without a logo the white box stays empty. With one, the offset equals the inset: (112 - 72)
    // / 2 = 20.
    if (!image.isNull())
        painter.drawPixmap(QPointF((width() - logoSize_) / 2.0, (height() - logoSize_) / 2.0), image);
}

BrandingPanel::BrandingPanel(BackgroundAnimation &animation, QWidget *parent)
    : ShadowHost(parent), animation_(animation), background_([](QPainter &painter, QSize size) {
          // Runs from the top left to the bottom right corner of whatever size is asked for, so
          // the drawing depends on nothing but the size.
          QLinearGradient gradient(0, 0, size.width(), size.height());
          gradient.setColorAt(0, rgb(0x5FB141));
          gradient.setColorAt(0.5, rgb(0x4A9A35));
          gradient.setColorAt(1, rgb(0x3D8229));
          painter.fillRect(QRect(QPoint(), size), gradient);
      }) {
    setObjectName(QStringLiteral("brandingPanel"));
    // Promises Qt that paintEvent covers every pixel, so nothing is cleared beforehand. The
    // gradient keeps that promise; without a full background, old circles would remain visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
    repaintCirclesOnTick(animation_, this, circleScale);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(56, 56, 56, 56);
    column->setSpacing(0);
    // The gaps give way before the window grows: Arabic text is taller, and a 800 px high screen has no more.
    const auto addGap = [column](int height) {
        // Preferred lets the gap shrink below its height, while addSpacing would make it fixed.
        column->addSpacerItem(new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Preferred));
    };
    // The last number of the shadow repeats the corner radius of the box, 24; change both
    // together. AlignLeading puts the box on the right in a right-to-left layout.
    column->addWidget(new LogoBox(72, 20, 24, BoxShadow{black(0.15), QPointF(0, 15), 30, 24}, this), 0,
                      Qt::AlignLeading);
    // Together with the equal stretch after the features, this holds the middle block halfway
    // between the logo and the figures at the bottom.
    column->addStretch(1);

    // The spacing of 1.0 takes effect only in English, because typeface drops it for Arabic.
    column->addWidget(brandText(text("Welcome Back", "مرحباً بعودتك"),
                                typeface(28, isEnglish() ? QFont::Light : QFont::Normal, 1.0), white(0.85), this));
    column->addSpacing(8);
    QFont nameFont = typeface(64, QFont::ExtraBold);
    // Set on the font directly, since typeface would leave the spacing out under Arabic.
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 6); // Latin in every language
    QLabel *name = brandText(QStringLiteral("KIVORA"), nameFont, Qt::white, this);
    name->setObjectName(QStringLiteral("productName"));
    column->addWidget(name);
    addGap(20);
    auto *bar = new RoundedCard(Qt::white, 3, this);
    bar->setFixedSize(80, 5);
    column->addWidget(bar, 0, Qt::AlignLeading);
    addGap(28);
    column->addWidget(
        brandText(text("Professional VoIP Solution", "حل VoIP احترافي"), typeface(20), white(0.9), this, 1.7));
    addGap(48);

    column->addWidget(featureItem(SignInIcon::phoneCall, text("HD Voice Calls", "مكالمات صوتية HD"),
                                  text("Crystal clear audio quality", "جودة صوت واضحة تماماً"), this));
    addGap(24);
    column->addWidget(featureItem(SignInIcon::shield, text("Enterprise Security", "أمان المؤسسات"),
                                  text("End-to-end encryption", "تشفير من طرف إلى طرف"), this));
    addGap(24);
    column->addWidget(featureItem(SignInIcon::devices, text("Cross Platform", "متعدد المنصات"),
                                  text("Works on all devices", "يعمل على جميع الأجهزة"), this));
    column->addStretch(1);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(40);
    stats->addWidget(statItem(QStringLiteral("99.9%"), QStringLiteral("Uptime"), this));
    stats->addWidget(statItem(QStringLiteral("256-bit"), QStringLiteral("Encryption"), this));
    stats->addWidget(statItem(QStringLiteral("24/7"), QStringLiteral("Support"), this));
    // Takes the spare width, so the three figures stay together at the start edge.
    stats->addStretch();
    column->addLayout(stats);
}

void BrandingPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Has to come first: it is opaque and would cover the circles and shadows.
    painter.drawPixmap(0, 0, background_.at(size(), devicePixelRatioF()));
    AnimatedCirclePatternPainter(animation_.value(), circleScale).paint(painter, size());
    paintShadows(painter);
}

CompactBrandingSidebar::CompactBrandingSidebar(BackgroundAnimation &animation, QWidget *parent)
    : ShadowHost(parent), animation_(animation), background_([](QPainter &painter, QSize size) {
          // Only the height matters here, as the colours run straight down.
          QLinearGradient gradient(0, 0, 0, size.height());
          gradient.setColorAt(0, rgb(0x5FB141));
          gradient.setColorAt(1, rgb(0x3D8229));
          painter.fillRect(QRect(QPoint(), size), gradient);
      }) {
    setObjectName(QStringLiteral("brandingSidebar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedWidth(sidebarWidth);
    repaintCirclesOnTick(animation_, this, circleScale);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addWidget(new LogoBox(48, 16, 20, BoxShadow{black(0.15), QPointF(0, 10), 20, 20}, this), 0,
                      Qt::AlignLeading);
    // The three equal stretches in this column share the spare height, which spreads the logo, the
    // name and the features over the sidebar.
    column->addStretch(1);
    QFont nameFont = typeface(36, QFont::ExtraBold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    column->addWidget(brandText(QStringLiteral("KIVORA"), nameFont, Qt::white, this));
    column->addSpacing(12);
    QLabel *tagline =
        brandText(text("Professional VoIP Solution", "حل VoIP احترافي"), typeface(13), white(0.85), this, 1.5);
    // The sidebar's width is fixed, so a tagline too long for it has to wrap or it would be cut
    // off. The minimum height from brandText allows for one line; further lines add their own
    // height.
    tagline->setWordWrap(true);
    column->addWidget(tagline);
    column->addStretch(1);
    column->addWidget(compactFeatureItem(SignInIcon::phoneCall, QStringLiteral("HD Calls"), this));
    column->addSpacing(16);
    column->addWidget(compactFeatureItem(SignInIcon::shield, QStringLiteral("Encrypted"), this));
    column->addSpacing(16);
    column->addWidget(compactFeatureItem(SignInIcon::devices, QStringLiteral("Multi-device"), this));
    column->addStretch(1);
}

std::optional<BoxShadow> CompactBrandingSidebar::boxShadow() const {
    // The shadow falls 5 pixels to the right, outside the sidebar, so whoever paints the surface
    // beneath has to draw it. Its corner radius is 0 because the sidebar has square corners.
    return BoxShadow{black(0.15), QPointF(5, 0), 20, 0};
}

void CompactBrandingSidebar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_.at(size(), devicePixelRatioF()));
    // Uses the same circleScale as the repaint set up in the constructor, so the repainted region
    // matches the circles drawn here.
    AnimatedCirclePatternPainter(animation_.value(), circleScale).paint(painter, size());
    paintShadows(painter);
}
