/*
 * Shows the desktop sign-in screen in the arrangement that fits its width. When the arrangement
 * changes, or rebuild() is called, the old stage is deleted with everything on it and a new one is
 * built; the state holder and the animation live outside the stage and carry on. The stage paints
 * the background and shadows and sizes the background layers, while layouts place the brand and
 * the form. Resizing within one arrangement keeps the stage.
 */
#include "Features/auth_feature/presentation/windows/windows_login.h"

#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/windows/background_animation.h"
#include "Features/auth_feature/presentation/windows/branding_panel.h"
#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"
#include "Features/auth_feature/presentation/windows/sign_in_backgrounds.h"
#include "core/widgets/cached_picture.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace signin;

// One arrangement: its background gradient, background layers behind everything and the shadow of the
// brand sidebar.
class WindowsLogin::Stage : public ShadowHost {
public:
    // The drawing callback copies the mode and theme and calls a static function, so the cached
    // picture does not depend on the stage object.
    Stage(LayoutMode mode, bool dark, QWidget *parent)
        : ShadowHost(parent), mode_(mode), dark_(dark),
          background_([mode, dark](QPainter &painter, QSize size) { paintBackground(painter, size, mode, dark); }) {
        // The wide arrangement's panels cover the stage; the others paint all of it.
        setAttribute(Qt::WA_OpaquePaintEvent, mode != LayoutMode::wide);
    }

    // A layer that always fills the stage, under the arrangement.
    void addBackgroundLayer(QWidget *layer) {
        // Layers must be added before the stage is shown: a reparented widget stays hidden until
        // its parent is shown, and its size comes from the stage's next resize. Lowering puts it
        // beneath the widgets already there.
        layer->setParent(this);
        layer->lower();
        layers_ << layer;
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        for (QWidget *layer : layers_)
            layer->setGeometry(rect());
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        if (mode_ != LayoutMode::wide)
            painter.drawPixmap(0, 0, background_.at(size(), devicePixelRatioF()));
        // Shadows go over the background, and the child widgets are then painted over both.
        paintShadows(painter);
    }

private:
    static void paintBackground(QPainter &painter, QSize size, LayoutMode mode, bool dark) {
        // The wide mode has no branch because paintEvent() does not ask for the picture in that
        // mode.
        if (mode == LayoutMode::medium) {
            QLinearGradient gradient(0, 0, size.width(), size.height());
            gradient.setColorAt(0, dark ? rgb(0x0F172A) : rgb(0xF8FAFC));
            gradient.setColorAt(1, dark ? rgb(0x1E293B) : QColor(Qt::white));
            painter.fillRect(QRect(QPoint(), size), gradient);
        } else if (mode == LayoutMode::compact) {
            QLinearGradient gradient(0, 0, 0, size.height());
            gradient.setColorAt(0, brandGreen(dark ? 0.15 : 0.08));
            gradient.setColorAt(0.3, dark ? rgb(0x0F172A) : rgb(0xF8FAFC));
            gradient.setColorAt(1, dark ? rgb(0x1E293B) : QColor(Qt::white));
            painter.fillRect(QRect(QPoint(), size), gradient);
        }
    }

    LayoutMode mode_;
    bool dark_;
    QList<QWidget *> layers_;
    CachedPicture background_;
};

// The mode taken from width() here is provisional; resizeEvent() settles it from the real size.
WindowsLogin::WindowsLogin(LoginCubit &cubit, bool dark, QWidget *parent)
    : QWidget(parent), cubit_(cubit), dark_(dark), mode_(layoutModeForWidth(width())),
      animation_(new BackgroundAnimation(this)) {
    setObjectName(QStringLiteral("windowsLogin"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Built at the first size, when the width is known.
}

// The arrangement stays as it is; only the theme flag is replaced before everything is built
// again.
void WindowsLogin::rebuild(bool dark) {
    dark_ = dark;
    build();
}

void WindowsLogin::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const LayoutMode mode = layoutModeForWidth(event->size().width());
    // The missing-stage test forces the first build even when the provisional mode was already
    // right. Later, going from 1250 to 1210 stays wide and builds nothing, while 1200 is medium
    // and builds anew.
    if (mode != mode_ || !stage_) {
        mode_ = mode;
        build();
    }
}

void WindowsLogin::build() {
    // Kept as a named object so that it lasts until the end of build() and spans the making of the
    // panels.
    const TextLanguage language(this);
    // The old form panel goes with its stage, so panel_ must be set again before anyone uses it.
    if (stage_)
        delete stage_;
    auto *stage = new Stage(mode_, dark_, this);
    stage_ = stage;
    // It has no parent yet; the stage becomes its parent when the column below joins the stage's
    // layout.
    panel_ = new DesktopFormPanel(cubit_, dark_, mode_);

    // The panel keeps the height of its content, centred beside the brand or at the top.
    auto *panelColumn = new QVBoxLayout;
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    // Equal stretches above and below centre the panel. The compact mode gets only the lower one,
    // which keeps the panel at the top.
    if (mode_ != LayoutMode::compact)
        panelColumn->addStretch(1);
    panelColumn->addWidget(panel_);
    panelColumn->addStretch(1);

    switch (mode_) {
    case LayoutMode::wide: {
        auto *row = new QHBoxLayout(stage);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The stretches share the width 45 to 55 where the minimum sizes allow: at 1400 the brand
        // gets 630 and the form 770.
        row->addWidget(new BrandingPanel(*animation_, stage), 45);
        row->addLayout(panelColumn, 55);
        break;
    }
    case LayoutMode::medium: {
        stage->addBackgroundLayer(new AnimatedBackgroundPatterns(*animation_));
        auto *row = new QHBoxLayout(stage);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(new CompactBrandingSidebar(*animation_, stage));
        row->addLayout(panelColumn, 1);
        break;
    }
    case LayoutMode::compact: {
        stage->addBackgroundLayer(new CompactBackgroundDecoration(dark_));
        auto *column = new QVBoxLayout(stage);
        column->setContentsMargins(0, 0, 0, 0);
        column->addLayout(panelColumn);
        break;
    }
    }
    layout()->addWidget(stage);
    // The window may already be visible during a rebuild, and a child created then stays hidden
    // until it is shown.
    stage->show();
    // The compact arrangement holds nothing that uses the animation. Since the animation outlives
    // the stages, the need is set again after each build.
    animation_->setNeeded(mode_ != LayoutMode::compact);
}
