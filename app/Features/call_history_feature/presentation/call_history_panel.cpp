#include "Features/call_history_feature/presentation/call_history_panel.h"

#include "core/widgets/placeholder_page.h"

#include <QVBoxLayout>

CallHistoryPanel::CallHistoryPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CallHistoryPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PlaceholderPage(QStringLiteral("CallHistoryPanel"), this)); // rows follow
}
