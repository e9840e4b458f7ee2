/*
 * Stacks an optional app bar over a single body, without margins or gaps.
 */
#include "core/widgets/custom_scaffold.h"

#include "core/widgets/platform_utils.h"

#include <QVBoxLayout>

CustomScaffold::CustomScaffold(Parts parts, QWidget *parent) : QWidget(parent), appBar_(parts.appBar) {
    setObjectName(QStringLiteral("CustomScaffold"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (appBar_) {
        appBar_->setParent(this);
        column->addWidget(appBar_);
    }
    // Decided once, at construction; a later resize does not swap the body. Without a parent the
    // scaffold itself is measured.
    const bool desktop = parts.desktopBody && PlatformUtils::isLargeScreen(parent ? parent : this);
    const BodyBuilder &build = desktop ? parts.desktopBody : parts.compactBody;
    // An empty builder leaves the page without a body.
    if (build)
        body_ = build(this);
    if (body_)
        column->addWidget(body_, 1);
}
