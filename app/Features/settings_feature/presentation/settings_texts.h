/*
 * Holds the wording of the settings view as compile-time constants, so that widgets name a text
 * instead of spelling it out. The type of a constant decides how it is read: a Bilingual goes
 * through pick, which needs a widget to tell the language, and a char16_t array goes through
 * plain, which needs none. Both give a new QString that does not follow a later change of language
 * by itself. Some constants are fragments that carry their own spaces or a %1, ready to be joined
 * with a value.
 */
#pragma once

#include <QString>

class QWidget;

// Every text of the settings view in one table. A pair is chosen by the language of the view; a single
// text is shown as it is in both languages.
namespace settings_texts {

// The two wordings of one text, English first: both fields have the same type, so swapped literals
// would still compile. The struct only points at string literals, which live as long as the
// program, so copying it is cheap. Leaving out the second literal would leave arabic null, and
// fromUtf16 turns a null pointer into an empty string.
struct Bilingual {
    const char16_t *english;
    const char16_t *arabic;
};

// The choice is made once per call and the result is an ordinary QString, so a label keeps the
// wording it was given until the text is picked and set again.
QString pick(const QWidget *context, Bilingual text);
// fromUtf16 without a length reads up to the terminating zero, so pass only zero-terminated text
// such as the literals below. It takes no widget, since nothing here depends on the language.
inline QString plain(const char16_t *text) { return QString::fromUtf16(text); }

// Frame.
inline constexpr Bilingual title{u"Settings", u"الإعدادات"};
inline constexpr Bilingual subtitle{u"Customize your experience", u"تخصيص تجربتك"};
inline constexpr Bilingual tabProfile{u"Profile", u"الملف الشخصي"};
inline constexpr Bilingual tabFacilities{u"Facilities", u"المميزات"};
// A bare array instead of a pair: it is read with plain, and pick would not accept it. To
// translate such a text, turn it into a Bilingual and change its callers from plain to pick; the
// compiler reports those left over.
inline constexpr char16_t tabShortcuts[] = u"Shortcuts";
inline constexpr Bilingual tabAppearance{u"Appearance", u"المظهر"};
inline constexpr Bilingual tabAbout{u"About", u"حول"};

// Profile.
inline constexpr Bilingual user{u"User", u"مستخدم"};
inline constexpr Bilingual extension{u"Extension", u"الرقم الداخلي"};
inline constexpr Bilingual accountDetails{u"Account Details", u"تفاصيل الحساب"};
inline constexpr Bilingual accountDetailsSubtitle{u"Your registration information", u"معلومات التسجيل الخاصة بك"};
inline constexpr Bilingual name{u"Name", u"الاسم"};
inline constexpr Bilingual email{u"Email", u"البريد الإلكتروني"};
inline constexpr Bilingual connectionStatus{u"Connection Status", u"حالة الاتصال"};
inline constexpr Bilingual connected{u"Connected", u"متصل"};
inline constexpr Bilingual disconnected{u"Disconnected", u"غير متصل"};
inline constexpr Bilingual retry{u"Retry", u"إعادة المحاولة"};
// The sign-out dialog uses this as window title, heading and label of the confirming button, and
// hands it to ModalBarrier too, so a new wording changes all of them together.
inline constexpr Bilingual signOut{u"Sign Out", u"تسجيل الخروج"};
inline constexpr Bilingual confirmAction{u"Confirm your action", u"تأكيد الإجراء"};
inline constexpr Bilingual signOutQuestion{u"Are you sure you want to sign out of your account?",
                                           u"هل أنت متأكد من تسجيل الخروج من حسابك؟"};
inline constexpr Bilingual sessionEnds{u"Your session will be terminated", u"سيتم إنهاء جلستك"};
inline constexpr Bilingual credentialsNeeded{u"You'll need your credentials to sign in again",
                                             u"ستحتاج إلى بيانات اعتمادك لتسجيل الدخول مرة أخرى"};
inline constexpr Bilingual staySignedIn{u"Stay Signed In", u"البقاء متصلاً"};

// Facilities.
inline constexpr Bilingual facilitiesSubtitle{u"Enable smart features to enhance your call handling",
                                              u"تفعيل الميزات الذكية لتحسين إدارة المكالمات"};
inline constexpr char16_t callBehavior[] = u"Call Behavior";
inline constexpr char16_t callBehaviorSubtitle[] = u"Configure how calls are handled";
inline constexpr Bilingual autoCopy{u"Auto-Copy Number", u"نسخ الرقم تلقائياً"};
inline constexpr Bilingual autoCopyDescription{u"Copy caller's number to clipboard when accepting calls",
                                               u"نسخ رقم المتصل إلى الحافظة عند قبول المكالمات"};
inline constexpr Bilingual autoAnswer{u"Auto-Answer Calls", u"الرد التلقائي على المكالمات"};
inline constexpr Bilingual autoAnswerDescription{u"Automatically answer incoming calls after a delay",
                                                 u"الرد تلقائياً على المكالمات الواردة بعد تأخير"};
inline constexpr Bilingual autoAnswerWarning{u"Calls will be answered automatically!",
                                             u"سيتم الرد على المكالمات تلقائياً!"};
inline constexpr char16_t managedByCompany[] = u"Managed by your company";
inline constexpr char16_t statusTimer[] = u"Status Timer";
inline constexpr char16_t badgeNew[] = u"NEW";
inline constexpr char16_t statusTimerDescription[] =
    u"Show a live elapsed timer next to your agent status in the dial panel.";
inline constexpr char16_t statusTimerNote[] = u"Timer will appear in the status bar after your next status change";
inline constexpr char16_t windowLayout[] = u"Window & Layout";
inline constexpr char16_t windowLayoutSubtitle[] = u"Desktop window behavior";
inline constexpr Bilingual alwaysOnTop{u"Always On Top", u"دائماً في المقدمة"};
inline constexpr Bilingual badgeWindows{u"Windows", u"ويندوز"};
inline constexpr Bilingual alwaysOnTopDescription{u"Keep app window above all other windows",
                                                  u"إبقاء نافذة التطبيق فوق جميع النوافذ الأخرى"};
inline constexpr Bilingual alwaysOnTopNote{u"Window is pinned on top", u"النافذة مثبتة في المقدمة"};
inline constexpr char16_t compactMode[] = u"Compact Mode (Calls Only)";
// The compiler joins the two literals into one; the space that ends the first keeps "and" and
// "Dashboard" apart.
inline constexpr char16_t compactModeDescription[] =
    u"Stick to the compact mini-screen layout for calls only. Uncheck to unlock the wide layout with Call and "
    u"Dashboard.";
// Same English wording as audioDevices, but a constant of its own without Arabic: changing one
// leaves the other as it is.
inline constexpr char16_t audioGroup[] = u"Audio Devices";
inline constexpr char16_t audioGroupSubtitle[] = u"Microphone & speaker selection";

// Audio card.
inline constexpr Bilingual audioDevices{u"Audio Devices", u"أجهزة الصوت"};
inline constexpr Bilingual refreshDevices{u"Refresh devices", u"تحديث الأجهزة"};
inline constexpr Bilingual audioDescription{u"Choose which microphone and speaker this app uses for calls",
                                            u"اختر الميكروفون والسماعة التي يستخدمها التطبيق في المكالمات"};
inline constexpr Bilingual microphone{u"Microphone", u"الميكروفون"};
inline constexpr Bilingual speaker{u"Speaker", u"مكبر الصوت"};
inline constexpr Bilingual systemDefault{u"System Default", u"الافتراضي للنظام"};
inline constexpr Bilingual noDevices{u"No devices found", u"لا توجد أجهزة"};
// %1 is the place for QString::arg: "Headset" gives "Headset (not connected)". Both wordings must
// keep the marker, or the value would be missing in one language.
inline constexpr Bilingual notConnected{u"%1 (not connected)", u"%1 (غير متصل)"};
inline constexpr char16_t microphonePermission[] = u"Microphone Permission";
inline constexpr char16_t grantVerify[] = u"Grant / Verify";
inline constexpr char16_t osPrivacy[] = u"OS Privacy";
inline constexpr char16_t hardwareTest[] = u"Hardware Test";
inline constexpr char16_t testSound[] = u"Test Sound";
inline constexpr char16_t playing[] = u"Playing...";
inline constexpr char16_t testMic[] = u"Test Mic";
inline constexpr char16_t stopTest[] = u"Stop Test";
inline constexpr char16_t granted[] = u"Granted";
inline constexpr char16_t denied[] = u"Denied";
inline constexpr char16_t systemBlocked[] = u"System Blocked";
inline constexpr char16_t unknown[] = u"Unknown";
// In place of the permission while no sound server can be used: no permission can be told then.
inline constexpr Bilingual noSoundServer{u"No Sound Server", u"لا يوجد خادم صوت"};
// No server and a silent server are told apart, each with a short label and a full sentence. The
// sentences promise different things: without a server the devices show once one starts, with a
// silent one the last known devices stay on show.
inline constexpr Bilingual soundServerSilent{u"Server Not Answering", u"الخادم لا يستجيب"};
inline constexpr Bilingual noSoundServerLine{u"No sound server is running; the devices will show when one starts.",
                                             u"لا يعمل أي خادم صوت؛ ستظهر الأجهزة عند تشغيله."};
inline constexpr Bilingual soundServerSilentLine{
    u"The sound server is not answering; the devices shown are the last known ones.",
    u"خادم الصوت لا يستجيب؛ الأجهزة المعروضة هي آخر ما عُرف منها."};

// Shortcuts (English in both languages).
inline constexpr char16_t shortcutsIntro[] = u"Assign keyboard shortcuts to instantly navigate to pages";
inline constexpr char16_t shortcutsBanner[] =
    u"Press the assigned function key (F1–F12) anywhere in the dashboard to jump to that page instantly.";
inline constexpr char16_t noShortcutPages[] = u"No pages available for shortcuts";
inline constexpr char16_t noShortcutPagesDetail[] = u"Your permissions don't include navigable pages";
inline constexpr char16_t resetShortcuts[] = u"Reset All Shortcuts";
inline constexpr char16_t keyNone[] = u"None";
// The leading space is part of the text, so it can follow another word directly: "F5" becomes "F5
// (in use)".
inline constexpr char16_t inUse[] = u" (in use)";

// Appearance.
inline constexpr Bilingual appearanceIntro{u"Customize your visual experience", u"تخصيص تجربتك البصرية"};
inline constexpr Bilingual themeMode{u"Theme Mode", u"وضع السمة"};
inline constexpr Bilingual themeModeSubtitle{u"Switch between light and dark themes",
                                             u"التبديل بين السمات الفاتحة والداكنة"};
inline constexpr Bilingual darkMode{u"Dark Mode", u"الوضع الداكن"};
inline constexpr Bilingual lightMode{u"Light Mode", u"الوضع الفاتح"};
inline constexpr Bilingual language{u"Language", u"اللغة"};
inline constexpr Bilingual selectLanguage{u"Select Language", u"اختر اللغة"};
// These are texts to show, not the fields of Bilingual with the same names; the scope of the
// struct keeps them apart.
inline constexpr Bilingual english{u"English", u"الإنجليزية"};
inline constexpr Bilingual arabic{u"Arabic", u"العربية"};
inline constexpr Bilingual languageNow{u"Language will be applied immediately", u"سيتم تطبيق اللغة فوراً"};
inline constexpr Bilingual selected{u"Selected", u"مُختار"};

// About.
inline constexpr char16_t productName[] = u"Kivora";
inline constexpr Bilingual tagline{u"Enterprise Call Center Solution", u"حل مركز الاتصال للمؤسسات"};
// Both wordings end in a space, so that a number can follow directly.
inline constexpr Bilingual version{u"Version ", u"الإصدار "};
inline constexpr Bilingual applicationInfo{u"Application Info", u"معلومات التطبيق"};
inline constexpr Bilingual applicationInfoSubtitle{u"Details about this application", u"تفاصيل حول هذا التطبيق"};
inline constexpr Bilingual lastUpdated{u"Last Updated", u"آخر تحديث"};
inline constexpr char16_t crashLogs[] = u"Crash Logs";
inline constexpr char16_t crashLogsSubtitle[] = u"App logs and native Windows crash dumps";
inline constexpr char16_t errorLogs[] = u"Error Logs";
inline constexpr char16_t sizePrefix[] = u"Size: ";
inline constexpr char16_t crashDumps[] = u"Windows Crash Dumps";
inline constexpr char16_t dumpsJoin[] = u" dump(s), ";
inline constexpr char16_t viewLogs[] = u"View Logs";
inline constexpr char16_t openFolder[] = u"Open Folder";
inline constexpr char16_t importDumps[] = u"Import Dumps";
inline constexpr char16_t openDumps[] = u"Open Dumps";
// Front half of a sentence that importedTail ends, with a count in between: 3 gives "Imported 3
// Windows crash dump(s)". Each half brings the space on its inner side.
inline constexpr char16_t imported[] = u"Imported ";
inline constexpr char16_t importedTail[] = u" Windows crash dump(s)";
inline constexpr char16_t noNewDumps[] = u"No new Windows crash dumps found";
// Ends in a colon and a space, ready for a detail after it; openDumpsFailed and logPathCopied are
// built the same way.
inline constexpr char16_t importFailed[] = u"Failed to import Windows crash dumps: ";
inline constexpr char16_t openDumpsFailed[] = u"Failed to open crash dump folder: ";
inline constexpr char16_t logPathCopied[] = u"Log path copied: ";
inline constexpr char16_t noLogs[] = u"No logs available";
inline constexpr char16_t noLogsDetail[] = u"Error logs will appear here when issues occur";
inline constexpr char16_t selectLog[] = u"Select a log file to view";
inline constexpr char16_t copy[] = u"Copy";
inline constexpr char16_t refresh[] = u"Refresh";
inline constexpr char16_t logCopied[] = u"Log content copied to clipboard";

} // namespace settings_texts
