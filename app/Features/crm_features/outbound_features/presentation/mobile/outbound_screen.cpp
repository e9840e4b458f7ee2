/*
 * Chooses between two bodies for the outbound section under one cubit scope. The scaffold gets a
 * builder for each layout, so a body is made from the parent it is handed and finds the cubit
 * above it.
 */
#include "Features/crm_features/outbound_features/presentation/mobile/outbound_screen.h"

#include "Features/crm_features/outbound_features/presentation/mobile/mobile_outbound_view.h"
#include "core/widgets/custom_scaffold.h"

OutboundScreen::OutboundScreen(QWidget *parent)
    : CallListScope(
          [](QWidget *scope) {
              CustomScaffold::Parts parts;
              parts.compactBody = [](QWidget *body) {
                  auto *view = new MobileOutboundView(body);
                  // The compact view asks for no next page until this is called.
                  view->attachPaging();
                  return view;
              };
              parts.desktopBody = [](QWidget *body) { return new WindowsOutboundView(false, body); };
              return new CustomScaffold(std::move(parts), scope);
          },
          parent) {
    setObjectName(QStringLiteral("OutboundScreen"));
}
