#include "zambrel_app.h"

#include <QLabel>
#include <QVBoxLayout>

ZambrelApp::ZambrelApp(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZambrelApp"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Kivora"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
