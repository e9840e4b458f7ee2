#pragma once

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// A page whose screen is not part of this build yet: shows its name so navigation to it is visible.
class PlaceholderPage : public QWidget {
public:
    explicit PlaceholderPage(const QString &pageName, QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(pageName);
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(pageName, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
};
