/*
 * Ties the dashboard's state holder to whichever page the scaffold builds, desktop or compact, and
 * feeds it the screen's visibility. The compact page is handed a new state on every change, while
 * the desktop page gets the holder itself.
 */
#include "Features/dashboard_feature/presentation/home_screen.h"

#include "Features/dashboard_feature/logic/home_cubit.h"
#include "Features/dashboard_feature/presentation/mobile/mobile_home_view.h"
#include "Features/dashboard_feature/presentation/windows/windows_home.h"
#include "core/theme/t_helper_functions.h"
#include "core/utils/run_detached.h"
#include "core/widgets/custom_scaffold.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/on_screen_watch.h"

#include <QEvent>

HomeScreen::HomeScreen(QWidget *parent) : HomeScreen(HomeCubit::defaultRefreshInterval, parent) {}

HomeScreen::HomeScreen(std::chrono::milliseconds refreshInterval, QWidget *parent)
    : QWidget(parent), cubit_(new HomeCubit(refreshInterval, this)), page_(nullptr), messageBars_(nullptr) {
    setObjectName(QStringLiteral("HomeScreen"));
    scaffold_ = new CustomScaffold(
        {nullptr,
         [this](QWidget *parent) {
             // The view is also the connection's context, so the connection ends with the view and
             // the lambda cannot run on a deleted one.
             auto *view = new MobileHomeView(cubit_->state(), THelperFunctions::isDarkMode(this), parent);
             connect(cubit_, &CubitBase::stateChanged, view, [this, view] { view->setState(cubit_->state()); });
             return view;
         },
         [this](QWidget *parent) { return page_ = new WindowsHome(cubit_, parent); }},
        this);
    messageBars_ = new MessageBarArea(this);
    // Built before it is shown: the first fetch waits for the screen, and any time off screen pauses the cycle.
    auto *onScreen = new OnScreenWatch(this);
    // The connection below brings later changes only, so the present value is handed over first,
    // and before init() starts.
    cubit_->setOnScreen(onScreen->isOnScreen());
    connect(onScreen, &OnScreenWatch::onScreenChanged, cubit_, &HomeCubit::setOnScreen);
    runDetached(cubit_->init());
}

HomeScreen::~HomeScreen() { cubit_->close(); }

void HomeScreen::resizeEvent(QResizeEvent *) {
    scaffold_->setGeometry(rect());
    // At most 560 wide with 24 free on either side: a width of 500 gives a bar of 452 at x 24, a
    // width of 1000 one of 560 at x 220.
    const int barWidth = std::min(560, width() - 48);
    messageBars_->setGeometry((width() - barWidth) / 2, height() - 24 - 52, barWidth, 52);
}

MobileHomeView *HomeScreen::compactPage() const { return qobject_cast<MobileHomeView *>(scaffold_->body()); }
