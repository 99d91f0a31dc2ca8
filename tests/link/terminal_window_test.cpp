// The command terminal offscreen: every section driven through its controls by name, what each
// prepares for the engine, the model drawn into the window, and the traffic log's lines, formats
// and count.
#include "link/terminal_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <memory>
#include <string>

#include "app/console_app.h"
#include "engine/console.h"
#include "engine/housekeeping.h"
#include "engine/model_writer.h"
#include "engine/prepared_commands.h"
#include "link/traffic_log_view.h"
#include "support/qt_app.h"
#include "support/widget_find.h"

namespace zmr {
namespace {

// Takes only userCommandLength bytes of the payload buffer, so whatever lies in the buffer past
// the length is not compared.
std::string Payload(const Console& c) {
  const UserCommandRecord& u = c.ZMR.userCommand;
  return std::string(reinterpret_cast<const char*>(u.userCommandPayload.data()),
                     u.userCommandLength);
}

// The UserCommand bit marks a prepared record for the engine to send; the window's send buttons
// are expected to set it.
bool Requested(const Console& c) { return (c.ZMR.RequestFlags & Request::UserCommand) != 0; }

// The console's settings in a folder of the test's own, under a test-only name, so the user's
// settings are neither read nor touched.
class TestSettings {
 public:
  // Organisation name, application name, format and path are all set before any QSettings is
  // built, because a default QSettings finds its file from them.
  TestSettings() {
    QCoreApplication::setOrganizationName("zmr-tests");
    QCoreApplication::setApplicationName("terminal_tests");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
  }

 private:
  // Declared as the only member, so it is built before the constructor body reads its path; its
  // folder and the INI file in it go away when the object is destroyed.
  QTemporaryDir dir_;
};

class TerminalWindow : public ::testing::Test {
 protected:
  TerminalWindow() {
    // The widgets application has to exist before ConsoleApp or any widget is built.
    test::QtWidgetsApp();
    // The console keeps its files under the fixture's temporary folder; data is declared before
    // app, so it is built first and destroyed last.
    app = std::make_unique<ConsoleApp>(data.path());
    // The tests drive the engine's jobs themselves; nothing runs behind their back.
    app->timers().stop(TimerId::StateMachine);
    // With both engine timers stopped, the state machine and housekeeping run only when a test
    // calls them, so each expectation sees a settled state.
    app->timers().stop(TimerId::Housekeeping);
    terminal = std::make_unique<TFrm_Terminal>(*app);
    // The engine writes its traffic into the window's own log view; the destructor clears this
    // pointer before the window goes, so the console never keeps a pointer to a destroyed view.
    app->console().trafficLog = &terminal->log();
    terminal->show();
    // Showing the window and running the event loop once settles layout and visibility before any
    // test looks at them.
    QCoreApplication::processEvents();
  }
  ~TerminalWindow() override {
    app->console().trafficLog = nullptr;
    // The window is destroyed before the app because it was built from the app.
    terminal.reset();
    app.reset();
  }

  Console& console() { return app->console(); }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    return test::FindChild<T>(terminal.get(), name);
  }
  void open(const char* section) {
    auto* header = find<QToolButton>(QString("Sec_") + section);
    // Clicks the header only while it is unchecked, so opening a section that is already open does
    // not close it again.
    if (!header->isChecked()) QTest::mouseClick(header, Qt::LeftButton);
    QCoreApplication::processEvents();  // the opened body gets its geometry
  }
  void click(const char* button) { QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton); }
  void type(const char* field, const QString& text) {
    auto* edit = find<QLineEdit>(field);
    // Clears first and then types key by key, so the text reaches the field through its key
    // handling, as a user's typing would.
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  void setNumber(const char* box, int value) {
    auto* spin = find<QSpinBox>(box);
    // Selecting everything first makes the typed digits replace the old value instead of being
    // added to it.
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
  }
  std::string text(const char* name) { return test::WidgetText(find(name)); }
  // The coalesced redraw of the model's changes.
  static void redraw() { QCoreApplication::processEvents(); }

  QTemporaryDir data;
  std::unique_ptr<ConsoleApp> app;
  std::unique_ptr<TFrm_Terminal> terminal;
};

TEST_F(TerminalWindow, StartsWithEverySectionClosedAndItsDocumentedControls) {
  EXPECT_EQ(terminal->windowTitle().toStdString(), "Terminal");
  // All nine section bodies start hidden inside the window; isVisibleTo checks against the window,
  // so this does not depend on whether the window itself is on screen.
  for (const char* body : {"Body_ManualCom", "Body_Calendar", "Body_Mult", "Body_Tot", "Body_Cbc",
                           "Body_Preset", "Body_Interval", "Body_Advanced", "Body_Protocol"}) {
    EXPECT_FALSE(find(body)->isVisibleTo(terminal.get())) << body;
  }
  // The Cbc section cannot be opened and its button cannot be pressed.
  EXPECT_FALSE(find("Sec_Cbc")->isEnabled());
  EXPECT_FALSE(find("Btn_Cbc")->isEnabled());

  auto* list = find<QComboBox>("CB_ManualCom");
  // The list holds 40 entries while the last one carries the number 48, so an entry's position and
  // its number are not the same.
  ASSERT_EQ(list->count(), 40);
  EXPECT_EQ(list->itemText(0).toStdString(), "00. MANUAL");
  EXPECT_EQ(list->itemText(25).toStdString(), "25. INVERSÃO DE BICOS");
  EXPECT_EQ(list->itemText(28).toStdString(), "28. CONTROLE  DE DESLIGAMENTO");
  EXPECT_EQ(list->itemText(39).toStdString(), "48. LISTA NEGRA");

  // Maximum lengths of the value fields: ten characters for factor and totalizer values, six for
  // the preset value.
  const std::pair<const char*, int> lengths[] = {
      {"Edt_TermValueMult", 10}, {"Edt_ValueTot", 10}, {"Edt_Preset", 6}};
  for (const auto& [name, length] : lengths) EXPECT_EQ(find<QLineEdit>(name)->maxLength(), length);
  for (const char* answer :
       {"Edt_ManualRx", "Edt_PresetRx", "Edt_AnswerCommandProtocol", "Edt_TermClock"}) {
    EXPECT_TRUE(find<QLineEdit>(answer)->isReadOnly()) << answer;
  }
  EXPECT_EQ(find<QLineEdit>("Edt_Terminal")->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(find<QRadioButton>("RB_PresetTotal")->isChecked());
  EXPECT_EQ(text("Label7"), "Valor (10)");

  auto* slider = find<QSlider>("TrackBar1");
  EXPECT_EQ(slider->minimum(), 10);
  EXPECT_EQ(slider->maximum(), 5000);
  // The slider starts at 901 ms, below a second, so its label is written in milliseconds.
  EXPECT_EQ(slider->value(), 901);
  EXPECT_EQ(text("Lbl_TermSpeed"), "(901ms)");
  EXPECT_EQ(text("Btn_PlayPause"), "Pausar Terminal");
  EXPECT_FALSE(find("GB_Warning")->isVisible());
  EXPECT_EQ(find<QLabel>("Lbl_Warning")->text().toStdString(), "AVISO: A comunicação está pausada...");
}

TEST_F(TerminalWindow, IgnoreKvlBoxIsTheEnginesInput) {
  auto* box = find<QCheckBox>("CK_IgnoreKvl");
  EXPECT_EQ(box->text().toStdString(), "Ignorar KVL");
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(console().ui.ignoreKvl);
  const QPoint indicator(8, box->height() / 2);  // the box spans the column; its text does not
  // Each click on the indicator flips the engine's ui.ignoreKvl directly, with no send or request
  // involved.
  QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
  EXPECT_TRUE(console().ui.ignoreKvl);
  QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
  EXPECT_FALSE(console().ui.ignoreKvl);
}

TEST_F(TerminalWindow, RawCommandGetsItsChecksumAndGoesOutAsTyped) {
  // With checksum on, ">?000201" gets "62" appended; with Complete also on, the field is rewritten
  // to the checksummed text, while with Complete off the field keeps what was typed and the
  // checksummed text is still sent; with checksum off, the text goes out unchanged.
  struct Case {
    const char* typed;
    bool checksum;
    bool complete;
    const char* fieldAfter;
    const char* sent;
  } cases[] = {
      {">?000201", true, true, ">?00020162", ">?00020162"},
      {">?000201", true, false, ">?000201", ">?00020162"},
      {">?00021264", false, true, ">?00021264", ">?00021264"},
  };
  open("Protocol");
  for (const Case& k : cases) {
    // The record and its request flag are reset so that each case starts with nothing prepared.
    console().ZMR.userCommand = {};
    console().ZMR.RequestFlags = 0;
    // An old answer is put in the model and drawn, so the test can see that sending clears it.
    SetText(console(), WindowId::Terminal, "Edt_ManualRx", ">!old");
    redraw();
    type("Edt_CommandProtocol", k.typed);
    find<QCheckBox>("CK_Checksum")->setChecked(k.checksum);
    find<QCheckBox>("CK_CompleteCommand")->setChecked(k.complete);
    click("Btn_SendCommandProtocol");

    EXPECT_EQ(text("Edt_CommandProtocol"), k.fieldAfter) << k.typed;
    // Every raw command is sent as code 0xA3, with the text in userCommandText1 and an empty
    // label.
    EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0xA3) << k.typed;
    EXPECT_EQ(console().ZMR.userCommand.userCommandText1, k.sent) << k.typed;
    EXPECT_EQ(console().ZMR.userCommand.userCommandLabel, "");
    EXPECT_TRUE(Requested(console()));
    // Both boxes are unchecked after every send, whatever they were set to.
    EXPECT_FALSE(find<QCheckBox>("CK_Checksum")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("CK_CompleteCommand")->isChecked());
    EXPECT_EQ(text("Edt_ManualRx"), "");
  }
}

TEST_F(TerminalWindow, RawCommandWithoutItsHeadIsRefusedInTheMessageWindow) {
  open("Protocol");
  // Both a command without the leading ">?" and an empty field are refused.
  for (const char* typed : {"000201", ""}) {
    // The message record is reset so each case checks a message raised by that click alone.
    console().model.message = {};
    type("Edt_CommandProtocol", typed);
    find<QCheckBox>("CK_Checksum")->setChecked(true);
    click("Btn_SendCommandProtocol");
    const MessageWindow& m = console().model.message;
    EXPECT_TRUE(m.visible) << typed;
    EXPECT_EQ(m.title, "Erro Envio Comando");
    EXPECT_EQ(m.text, "O comando deve começar com >?");
    EXPECT_EQ(m.kind, 1);
    EXPECT_EQ(m.button1Caption, "Ok");
    EXPECT_FALSE(m.button2Visible);
    EXPECT_TRUE(m.autoClose);
    // A refused command leaves the record empty and sets no request.
    EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0);
    EXPECT_FALSE(Requested(console()));
    EXPECT_TRUE(find<QCheckBox>("CK_Checksum")->isChecked());  // left as the user set it
  }
}

TEST_F(TerminalWindow, ListCommandSendsTheItemsCodeAndTheTrimmedParameters) {
  // The payload is the item's number as two hex digits followed by the trimmed parameters: item 25
  // gives "19" then "0307", item 48 gives "30" then "AB", item 1 gives "01" alone; MANUAL sends
  // only the trimmed parameters, and blank parameters send nothing.
  struct Case {
    const char* item;
    const char* parameters;
    bool requested;
    const char* payload;
  } cases[] = {
      {"25. INVERSÃO DE BICOS", " 0307 ", true, "190307"},
      {"01. STATUS", "", true, "01"},
      {"48. LISTA NEGRA", "AB", true, "30AB"},
      {"00. MANUAL", " 0B ", true, "0B"},
      {"00. MANUAL", "   ", false, ""},
  };
  open("ManualCom");
  for (const Case& k : cases) {
    console().ZMR.userCommand = {};
    console().ZMR.RequestFlags = 0;
    SetText(console(), WindowId::Terminal, "Edt_ManualRx", ">!old");
    redraw();
    auto* list = find<QComboBox>("CB_ManualCom");
    // The item text is looked up with fromUtf8 because some items hold non-ASCII letters; findText
    // gives -1 when nothing matches, and the assert below stops the case in that event.
    list->setCurrentIndex(list->findText(QString::fromUtf8(k.item)));
    ASSERT_EQ(list->currentText().toStdString(), k.item);
    type("Edt_ManualPar", k.parameters);
    click("Btn_ManualSend");
    EXPECT_EQ(Requested(console()), k.requested) << k.item;
    // A refused send leaves the old answer in place.
    if (!k.requested) {
      EXPECT_EQ(text("Edt_ManualRx"), ">!old");
      continue;
    }
    // List commands go out as code 0xA1 with an empty label.
    EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0xA1) << k.item;
    EXPECT_EQ(Payload(console()), k.payload) << k.item;
    EXPECT_EQ(console().ZMR.userCommand.userCommandLabel, "");
    EXPECT_EQ(text("Edt_ManualRx"), "");
  }
}

TEST_F(TerminalWindow, FactorAndTotalizerWriteNozzleAndValuePadded) {
  struct Case {
    const char* section;
    const char* nozzleBox;
    const char* valueField;
    const char* button;
    int nozzle;
    const char* value;
    const char* payload;
  } cases[] = {
      {"Tot", "SE_TermTot", "Edt_ValueTot", "Btn_TotWrite", 7, "1234", "5A0070000001234"},
      {"Mult", "SE_TermBeakMult", "Edt_TermValueMult", "Btn_MultWrite", 12, "99", "5B0120000000099"},
  };
  for (const Case& k : cases) {
    console().ZMR.userCommand = {};
    console().ZMR.RequestFlags = 0;
    // The section is opened inside the loop because each case uses its own section.
    open(k.section);
    setNumber(k.nozzleBox, k.nozzle);
    type(k.valueField, k.value);
    click(k.button);
    EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0x23) << k.section;
    EXPECT_EQ(Payload(console()), k.payload) << k.section;
    EXPECT_EQ(console().ZMR.userCommand.userCommandLength, 15);
    EXPECT_TRUE(Requested(console()));
  }
}

TEST_F(TerminalWindow, PresetByAmountOrByVolumeWithItsPosition) {
  struct Case {
    bool volume;
    int position;
    const char* payload;
  } cases[] = {
      {true, 2, "090300050012"},
      {false, 2, "09030005000"},
  };
  open("Preset");
  for (const Case& k : cases) {
    console().ZMR.userCommand = {};
    console().ZMR.RequestFlags = 0;
    setNumber("SE_Preset", 3);
    type("Edt_Preset", "500");
    // Clicking the radio button, rather than calling setChecked, goes through the window's own
    // click handling.
    QTest::mouseClick(find<QRadioButton>(k.volume ? "RB_PresetVolume" : "RB_PresetTotal"),
                      Qt::LeftButton);
    setNumber("SE_PresetPos", k.position);
    click("Btn_PresetSend");
    EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0xA2);
    EXPECT_EQ(Payload(console()), k.payload) << k.volume;
    EXPECT_TRUE(Requested(console()));
  }
}

TEST_F(TerminalWindow, CalendarSynchronisesWithTheLocalTime) {
  open("Calendar");
  // The payload is built from local time both before and after the click, so a second boundary
  // crossed during the click still matches one of the two.
  const std::string before = CalendarPayload(console().clock.localTime());
  click("Btn_ClockSync");
  const std::string after = CalendarPayload(console().clock.localTime());
  EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0x0A);
  EXPECT_EQ(console().ZMR.userCommand.userCommandLabel, "Ajustar Calendário");
  const std::string sent = Payload(console());
  // A calendar payload is fourteen characters long.
  EXPECT_EQ(sent.size(), 14u);
  EXPECT_TRUE(sent == before || sent == after) << sent;
  EXPECT_TRUE(Requested(console()));
}

TEST_F(TerminalWindow, CalendarReadingShowsTheConnectedModelsInformationClock) {
  // The clock shown comes from the Information windows' labels, Info for "Zel" and InfoPellion for
  // "Pel", joined by " --- ".
  SetText(console(), WindowId::Info, "lbl_AutoDate", "15/12/2026");
  SetText(console(), WindowId::Info, "lbl_AutoHour", "09:05:07");
  SetText(console(), WindowId::InfoPellion, "lbl_AutoDatePellion", "01/02/2027");
  SetText(console(), WindowId::InfoPellion, "lbl_AutoHourPellion", "23:59:58");
  const std::pair<const char*, const char*> cases[] = {
      {"Zel", "15/12/2026 --- 09:05:07"},
      {"Pel", "01/02/2027 --- 23:59:58"},
  };
  open("Calendar");
  for (const auto& [model, shown] : cases) {
    console().ZMR.modelText = model;
    click("Btn_ClockRead");
    EXPECT_EQ(text("Edt_TermClock"), shown) << model;
  }
  // Reading the clock only copies labels already in the model, so nothing is asked of the engine.
  EXPECT_FALSE(Requested(console()));
}

TEST_F(TerminalWindow, SliderSetsTheIdleIntervalAndItsLabel) {
  // From 1000 ms upward the label shows seconds with two decimals and a comma; below that it shows
  // milliseconds.
  const std::pair<int, const char*> cases[] = {{1500, "(1,50s)"}, {999, "(999ms)"}, {5000, "(5,00s)"}};
  open("Interval");
  auto* slider = find<QSlider>("TrackBar1");
  for (const auto& [ms, label] : cases) {
    slider->setValue(ms);
    EXPECT_EQ(text("Lbl_TermSpeed"), label);
    // Moving the slider updates both the engine's IdleInterval and the ui copy of the slider
    // value.
    EXPECT_EQ(console().ZMR.IdleInterval, ms);
    EXPECT_EQ(console().ui.idleIntervalSlider, ms);
  }
  // Home moves the slider to its minimum of 10, which passes through the same handler as setValue.
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(text("Lbl_TermSpeed"), "(10ms)");
  EXPECT_EQ(console().ZMR.IdleInterval, 10);
}

// The connect buttons put the slider at 50 through the model, also after the user moved it.
TEST_F(TerminalWindow, SliderFollowsTheModelAfterTheUserMovedIt) {
  auto* slider = find<QSlider>("TrackBar1");
  SetValue(console(), WindowId::Terminal, "TrackBar1", 50);
  redraw();
  EXPECT_EQ(slider->value(), 50);
  EXPECT_EQ(text("Lbl_TermSpeed"), "(50ms)");
  // The user moves the slider away; setting 50 again through the model must still bring it back
  // and restore the engine's interval.
  slider->setValue(2000);
  SetValue(console(), WindowId::Terminal, "TrackBar1", 50);
  redraw();
  EXPECT_EQ(slider->value(), 50);
  EXPECT_EQ(console().ZMR.IdleInterval, 50);
}

TEST_F(TerminalWindow, PauseStopsAndRestartsTheEngineTimer) {
  open("Interval");
  // The timer is started first so that the pause has something to stop.
  app->timers().start(TimerId::StateMachine);
  click("Btn_PlayPause");
  EXPECT_FALSE(app->timers().isActive(TimerId::StateMachine));
  EXPECT_EQ(text("Btn_PlayPause"), "Continuar Terminal");

  // While paused the housekeeping tick makes the warning blink.
  for (int i = 0; i < 16; ++i) HousekeepingTick(console());
  redraw();
  EXPECT_TRUE(find("GB_Warning")->isVisible());

  click("Btn_PlayPause");
  EXPECT_TRUE(app->timers().isActive(TimerId::StateMachine));
  EXPECT_EQ(text("Btn_PlayPause"), "Pausar Terminal");
  // After resuming, one tick is enough to hide the warning.
  HousekeepingTick(console());
  redraw();
  EXPECT_FALSE(find("GB_Warning")->isVisible());
  // The timer is stopped so that it does not fire after the test ends.
  app->timers().stop(TimerId::StateMachine);
}

TEST_F(TerminalWindow, ModelDrawsTheAnswerFieldsAndTheEnginesTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"Edt_ManualRx", ">!000619303030"},
      {"Edt_AnswerCommandProtocol", ">!000201"},
      {"Edt_PresetRx", "Sucesso!"},
      {"Label7", "Conectando..."},
      {"Btn_PlayPause", "Continuar Terminal"},
  };
  for (const auto& [name, value] : cases) SetText(console(), WindowId::Terminal, name, value);
  // Visibility also comes from the model: hiding the button in the model hides the widget on the
  // next redraw.
  SetVisible(console(), WindowId::Terminal, "Btn_PlayPause", false);
  redraw();
  for (const auto& [name, value] : cases) EXPECT_EQ(text(name), value) << name;
  EXPECT_FALSE(find("Btn_PlayPause")->isVisibleTo(terminal.get()));
}

TEST_F(TerminalWindow, AccessCodeFromTheSettingsTogglesTheDebugView) {
  // Settings go to a private folder, so no access code is stored at first and the default one
  // applies.
  TestSettings settings;
  auto debugView = [this] { return (console().COM_HW.flags & LinkFlag::DebugView) != 0; };
  open("Advanced");
  struct Step {
    const char* typed;
    bool after;
  };
  // Without a setting the code is the default one.
  for (const Step& s : {Step{"12345678", false}, Step{"61539027", true}, Step{"", true},
                        Step{"61539027", false}}) {
    // A wrong code changes nothing, the right code flips the flag and an empty field leaves it as
    // it was, so the flag goes off, on, on, off.
    type("Edt_Terminal", s.typed);
    click("Btn_Unlock");
    EXPECT_EQ(debugView(), s.after) << s.typed;
  }
  // Once a code is stored under kDebugAccessCodeKey, the default code no longer works and only the
  // stored one flips the flag.
  QSettings().setValue(kDebugAccessCodeKey, "20261215");
  for (const Step& s : {Step{"61539027", false}, Step{"20261215", true}, Step{"20261215", false}}) {
    type("Edt_Terminal", s.typed);
    click("Btn_Unlock");
    EXPECT_EQ(debugView(), s.after) << s.typed;
  }
}

TEST_F(TerminalWindow, DebugCopyIsASnapshotInAWindowOfItsOwn) {
  TrafficLogView& log = terminal->log();
  for (int i = 0; i < 30; ++i) log.appendLine({LogSegment{"TX: >?00021264 " + std::to_string(i)}});
  app->timers().start(TimerId::StateMachine);
  open("Interval");
  click("Btn_DebugTerminal");
  // The copy is a child object of the terminal, yet it is shown as a top-level window of its own.
  auto* copy = terminal->findChild<QWidget*>("TFrm_TerminalCopy");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isWindow());
  EXPECT_TRUE(copy->isVisible());
  EXPECT_EQ(copy->windowTitle().toStdString(), "Terminal");
  auto* view = copy->findChild<QPlainTextEdit*>("RE_TerminalCopy");
  ASSERT_NE(view, nullptr);
  // The copy starts with the log's full text, and opening it does not stop the engine timer.
  EXPECT_EQ(view->toPlainText(), log.toPlainText());
  EXPECT_TRUE(app->timers().isActive(TimerId::StateMachine));  // the engine was not held

  const QString snapshot = view->toPlainText();
  // A line appended after the copy was made shows in the log but not in the copy.
  log.appendLine({LogSegment{"RX: >!000201"}});
  EXPECT_EQ(view->toPlainText(), snapshot);
  EXPECT_NE(log.toPlainText(), snapshot);
  app->timers().stop(TimerId::StateMachine);
}

TEST_F(TerminalWindow, ClearEmptiesTheLog) {
  for (int i = 0; i < 5; ++i) terminal->log().appendLine({LogSegment{"RX: >!000201"}});
  open("Interval");
  click("Btn_ClearTerminal");
  EXPECT_EQ(terminal->log().lineCount(), 0);
}

TEST_F(TerminalWindow, HousekeepingEmptiesTheLogPastTenThousandLines) {
  TrafficLogView& log = terminal->log();
  // Filling the log exactly to kTerminalLogLimit and running a tick leaves it alone; one more
  // line, even an empty one, takes it past the limit, and the next tick empties it.
  for (int i = 0; i < kTerminalLogLimit; ++i) log.appendLine({LogSegment{"RX: >!000201"}});
  HousekeepingTick(console());
  EXPECT_EQ(log.lineCount(), kTerminalLogLimit);
  log.appendLine({});
  HousekeepingTick(console());
  EXPECT_EQ(log.lineCount(), 0);
}

TEST_F(TerminalWindow, ClosingOnlyHides) {
  // Closing hides the window without destroying it, so showing it again works on the same object.
  terminal->close();
  EXPECT_FALSE(terminal->isVisible());
  terminal->show();
  EXPECT_TRUE(terminal->isVisible());
}

// ---- The log view on its own ----

struct Fragment {
  std::string text;
  QColor colour;
  bool bold;
  bool underline;
};

// Each QTextFragment is the longest run with one format, so two neighbouring segments with the
// same format would come back as one fragment.
std::vector<Fragment> Fragments(const QTextBlock& block) {
  std::vector<Fragment> out;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    const QTextCharFormat format = f.charFormat();
    out.push_back({f.text().toStdString(), format.foreground().color(),
                   format.fontWeight() == QFont::Bold, format.fontUnderline()});
  }
  return out;
}

struct WidgetsApp {
  // The app is set up in a member's constructor because members are built before the fixture's
  // constructor body, which would run too late for the view member.
  WidgetsApp() { test::QtWidgetsApp(); }
};

class TrafficLogLines : public ::testing::Test {
 protected:
  // Each appended line is one text block, so block n holds line n.
  QTextBlock block(int n) { return view.document()->findBlockByNumber(n); }
  WidgetsApp qt;  // before any widget
  TrafficLogView view;
};

TEST_F(TrafficLogLines, SegmentsKeepTheirColourBoldAndUnderline) {
  struct Case {
    LogColour colour;
    QColor drawn;
    bool bold;
    bool underline;
  } cases[] = {
      {LogColour::Black, QColor(0, 0, 0), false, false},
      {LogColour::Red, QColor(200, 0, 0), true, true},
      {LogColour::Green, QColor(0, 128, 0), true, false},
      {LogColour::Blue, QColor(0, 0, 220), false, true},
  };
  // The same text, with tabs and a date, is appended once in each colour and style, one line per
  // case.
  for (const Case& k : cases) view.appendLine({LogSegment{"LOG \t\t15/12/2026", k.colour, k.bold, k.underline}});
  ASSERT_EQ(view.lineCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto fragments = Fragments(block(i));
    // A line made of one segment is one fragment carrying that segment's colour, weight and
    // underline.
    ASSERT_EQ(fragments.size(), 1u) << i;
    EXPECT_EQ(fragments[0].text, "LOG \t\t15/12/2026");
    EXPECT_EQ(fragments[0].colour, cases[i].drawn) << i;
    EXPECT_EQ(fragments[0].bold, cases[i].bold) << i;
    EXPECT_EQ(fragments[0].underline, cases[i].underline) << i;
  }
}

TEST_F(TrafficLogLines, OneLineOfSeveralSegmentsIsOneBlock) {
  // Two segments with different formats give one line holding two fragments.
  view.appendLine({LogSegment{"LOG", LogColour::Green, true, true}, LogSegment{" TX: >?0000FF"}});
  ASSERT_EQ(view.lineCount(), 1);
  const auto fragments = Fragments(block(0));
  ASSERT_EQ(fragments.size(), 2u);
  EXPECT_EQ(fragments[0].text, "LOG");
  EXPECT_TRUE(fragments[0].bold && fragments[0].underline);
  EXPECT_EQ(fragments[0].colour, QColor(0, 128, 0));
  EXPECT_EQ(fragments[1].text, " TX: >?0000FF");
  EXPECT_FALSE(fragments[1].bold || fragments[1].underline);
  EXPECT_EQ(fragments[1].colour, QColor(0, 0, 0));
}

TEST_F(TrafficLogLines, MarkupIsShownAsTyped) {
  // Angle brackets, tags and entities stay literal text, so the view does not read them as markup.
  const std::string lines[] = {std::string(33, '<'), "<b>x</b> &amp; <br>", "TX: >?0000FF \t[Modo] <<<"};
  for (const std::string& line : lines) view.appendLine({LogSegment{line}});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(block(i).text().toStdString(), lines[i]) << i;
}

TEST_F(TrafficLogLines, CountsItsLinesEmptyOnesIncluded) {
  EXPECT_EQ(view.lineCount(), 0);
  view.appendLine({});
  EXPECT_EQ(view.lineCount(), 1);
  for (int i = 0; i < 9; ++i) view.appendLine({LogSegment{"RX: >!000201"}});
  EXPECT_EQ(view.lineCount(), 10);
  // A carriage return inside a line does not open another.
  view.appendLine({LogSegment{"RX: >!000201\r\n"}});
  EXPECT_EQ(view.lineCount(), 11);
  // After clear, counting starts again from zero and the next line becomes block 0.
  view.clear();
  EXPECT_EQ(view.lineCount(), 0);
  view.appendLine({LogSegment{"after"}});
  EXPECT_EQ(view.lineCount(), 1);
  EXPECT_EQ(block(0).text().toStdString(), "after");
}

TEST_F(TrafficLogLines, FollowsTheNewestLineOnlyWhenShown) {
  view.resize(300, 120);
  for (int i = 0; i < 200; ++i) view.appendLine({LogSegment{"RX: >!000201"}});
  // While hidden, scrollToEnd and flush leave the bar at the top.
  view.scrollToEnd();
  view.flush();
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);  // hidden: left where it is

  view.show();
  QCoreApplication::processEvents();
  // The bar is moved back to the top first, so reaching the maximum shows that scrollToEnd moved
  // it.
  view.verticalScrollBar()->setValue(0);
  view.scrollToEnd();
  view.flush();
  // A maximum above zero means the 200 lines overflow the 120-pixel view, so there is somewhere to
  // scroll.
  EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

// A view on screen draws and scrolls once a frame: the lines are counted at once, the picture
// follows by itself.
TEST_F(TrafficLogLines, ShownViewCatchesUpByItself) {
  view.resize(300, 120);
  view.show();
  QCoreApplication::processEvents();
  for (int i = 0; i < 200; ++i) {
    view.appendLine({LogSegment{"RX: >!000201"}});
    view.scrollToEnd();
  }
  EXPECT_EQ(view.lineCount(), 200);
  // Painting is held off while lines are pending, yet lineCount already counts all 200 lines.
  EXPECT_FALSE(view.updatesEnabled());
  QScrollBar* bar = view.verticalScrollBar();
  // qWaitFor runs the event loop until painting is back on and the bar sits at its end, or until
  // its timeout.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.updatesEnabled() && bar->value() == bar->maximum(); }));
  EXPECT_GT(bar->maximum(), 0);
}

}  // namespace
}  // namespace zmr
