/*
 * Builds the export dialog. Each control is made with a design rectangle, the tab order is set,
 * and then every rectangle is scaled by one factor so that the widest caption fits. The chosen
 * type and the options are read back through Mode and Settings. Choosing the outside-data type
 * disables the options, editing a filter's text ticks its box, and letters a to f typed into
 * either edit become upper case.
 */
#include "gui/export_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <array>

#include "gui/named_widget.h"

namespace corvanel::gui {

namespace {

constexpr int kAddressMaxLength = 4;
// Room for 128 two-digit codes with commas between them.
constexpr int kMecMaxLength = 383;
// The id of the outside-data button in the group; Mode reads ids 0 to 2 as an index.
constexpr int kOutsideDataIndex = 2;

constexpr QSize kDesignSize(281, 293);

}  // namespace

template <typename T>
T* TDEXP::Make(QWidget* parent, const char* name, const QRect& place) {
  // Each control keeps its design rectangle in design_ until PlaceControls sets its geometry.
  auto* widget = MakeNamed<T>(parent, name);
  design_.push_back({widget, place});
  return widget;
}

TDEXP::TDEXP(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DEXP"));
  setWindowTitle(QStringLiteral("Export"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  CreateControls();
  SetTabOrder();
  // Placing comes last, since the scale needs every caption already set.
  PlaceControls();
}

void TDEXP::PlaceControls() {
  // The design places suit a small font; with a larger one everything grows alike so
  // that no caption is cut.
  double scale = 1.0;
  for (const auto& [widget, place] : design_) {
    // Only check boxes and radio buttons decide the scale. If a caption needs 300 pixels where the
    // design gives 249, scale is about 1.205, and a button 75 wide becomes qRound(90.36) = 90.
    if (!qobject_cast<QCheckBox*>(widget) && !qobject_cast<QRadioButton*>(widget)) continue;
    scale = std::max(scale, double(widget->sizeHint().width()) / place.width());
  }
  const auto scaled = [scale](int length) { return qRound(length * scale); };
  for (const auto& [widget, place] : design_) {
    widget->setGeometry(scaled(place.x()), scaled(place.y()), scaled(place.width()),
                        scaled(place.height()));
  }
  // The 281 by 293 design grows by the same factor, to 339 by 353 at that scale.
  setFixedSize(scaled(kDesignSize.width()), scaled(kDesignSize.height()));
}

void TDEXP::CreateControls() {
  OKBtn = Make<QPushButton>(this, "OKBtn", {63, 260, 75, 25});
  OKBtn->setText(QStringLiteral("OK"));
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  CancelBtn = Make<QPushButton>(this, "CancelBtn", {143, 260, 75, 25});
  CancelBtn->setText(QStringLiteral("Cancel"));
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  RBEXP = Make<QGroupBox>(this, "RBEXP", {8, 8, 265, 89});
  RBEXP->setTitle(QStringLiteral("Select type of Export"));
  RBEXPKeepStuffing = Make<QRadioButton>(RBEXP, "RBEXPKeepStuffing", {8, 20, 249, 20});
  RBEXPKeepStuffing->setText(QStringLiteral("All correct UECP frames (keep stuffing)"));
  RBEXPRemoveStuffing = Make<QRadioButton>(RBEXP, "RBEXPRemoveStuffing", {8, 42, 249, 20});
  RBEXPRemoveStuffing->setText(QStringLiteral("All correct UECP frames (remove stuffing)"));
  RBEXPOutsideData = Make<QRadioButton>(RBEXP, "RBEXPOutsideData", {8, 64, 249, 20});
  RBEXPOutsideData->setText(QStringLiteral("All data outside UECP frames"));
  rbexp_items_ = new QButtonGroup(this);
  rbexp_items_->setObjectName(QStringLiteral("RBEXPItems"));
  // Ids 0, 1 and 2 follow the order of kModeOfType in Mode.
  rbexp_items_->addButton(RBEXPKeepStuffing, 0);
  rbexp_items_->addButton(RBEXPRemoveStuffing, 1);
  rbexp_items_->addButton(RBEXPOutsideData, kOutsideDataIndex);
  // Checked before the group's handler is connected, so RBEXPClick does not run now and the
  // options start enabled.
  RBEXPRemoveStuffing->setChecked(true);
  // Called once by hand for the same reason, so that Tab reaches the initial choice.
  TabToChosenType();
  connect(rbexp_items_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    // idToggled comes for the button turned off as well as the one turned on; only the latter
    // acts, so each choice is handled once.
    if (!checked) return;
    TabToChosenType();
    RBEXPClick();
  });

  GroupBox1 = Make<QGroupBox>(this, "GroupBox1", {8, 104, 265, 145});
  GroupBox1->setTitle(QStringLiteral("Options"));
  CBEID = Make<QCheckBox>(GroupBox1, "CBEID", {8, 24, 161, 17});
  CBEID->setText(QStringLiteral("Include Details"));
  CBEID->setChecked(true);
  CBEADR = Make<QCheckBox>(GroupBox1, "CBEADR", {8, 48, 233, 17});
  CBEADR->setText(QStringLiteral("Export only frames with address word:"));
  EEADR = Make<QLineEdit>(GroupBox1, "EEADR", {32, 64, 49, 21});
  EEADR->setMaxLength(kAddressMaxLength);
  EEADR->setText(QStringLiteral("0000"));
  CBEMEC = Make<QCheckBox>(GroupBox1, "CBEMEC", {8, 96, 233, 17});
  CBEMEC->setText(QStringLiteral("Export only frames with some of these MECs:"));
  EEMEC = Make<QLineEdit>(GroupBox1, "EEMEC", {32, 112, 73, 21});
  EEMEC->setMaxLength(kMecMaxLength);
  EEMEC->setText(QStringLiteral("02,0A"));
  // Connected after the design texts are set, so that the filters start unticked.
  connect(EEADR, &QLineEdit::textChanged, this, &TDEXP::EEADRChange);
  connect(EEMEC, &QLineEdit::textChanged, this, &TDEXP::EEMECChange);
  EEADR->installEventFilter(this);
  EEMEC->installEventFilter(this);
}

void TDEXP::SetTabOrder() {
  QWidget* const order[] = {OKBtn,
                            CancelBtn,
                            RBEXPKeepStuffing,
                            RBEXPRemoveStuffing,
                            RBEXPOutsideData,
                            CBEID,
                            CBEADR,
                            EEADR,
                            CBEMEC,
                            EEMEC};
  // Chains each control to the next, from OK to the MEC edit.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

int TDEXP::ExportTypeIndex() const {
  return rbexp_items_->checkedId();
}

ExportMode TDEXP::Mode() const {
  constexpr std::array<ExportMode, 3> kModeOfType = {kFramesKeepStuffing, kFramesRemoveStuffing,
                                                     kOutsideData};
  return kModeOfType.at(static_cast<std::size_t>(ExportTypeIndex()));
}

ExportSettings TDEXP::Settings() const {
  ExportSettings settings;
  settings.IncludeDetails = CBEID->isChecked();
  settings.FilterAddress = CBEADR->isChecked();
  // Both texts are taken in the local 8-bit encoding; the exporter reads AddressText as exactly
  // four upper-case hexadecimal digits.
  settings.AddressText = EEADR->text().toLocal8Bit().toStdString();
  settings.FilterMecs = CBEMEC->isChecked();
  settings.MecText = EEMEC->text().toLocal8Bit().toStdString();
  return settings;
}

void TDEXP::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* shown_on = screen()) {
    // Centred on its screen's available area at every showing.
    move(shown_on->availableGeometry().center() - rect().center());
  }
  // Focus goes to OK on the first showing only.
  if (!shown_before_) {
    shown_before_ = true;
    OKBtn->setFocus(Qt::OtherFocusReason);
  }
}

void TDEXP::TabToChosenType() {
  // Only the chosen item takes the focus by Tab; the arrow keys move between the items.
  for (QAbstractButton* item : rbexp_items_->buttons()) {
    item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void TDEXP::RBEXPClick() {
  // Every option applies to frame exports alone, so outside data disables all five.
  const bool enabled = ExportTypeIndex() != kOutsideDataIndex;
  for (QWidget* option : std::initializer_list<QWidget*>{CBEADR, CBEMEC, EEADR, EEMEC, CBEID}) {
    option->setEnabled(enabled);
  }
}

void TDEXP::EEADRChange() {
  // Any change, even clearing the text, ticks the filter.
  CBEADR->setChecked(true);
}

void TDEXP::EEMECChange() {
  CBEMEC->setChecked(true);
}

bool TDEXP::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == EEADR || watched == EEMEC) && EEADRKeyPress(watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}

bool TDEXP::EEADRKeyPress(QObject* edit, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const QString typed = key->text();
  // Only a single typed character a to f is changed; upper-case letters, other characters and keys
  // without text go on to the edit as they are.
  if (typed.size() != 1 || typed[0] < QLatin1Char('a') || typed[0] > QLatin1Char('f')) {
    return false;
  }
  // The edit gets the same key with the upper-case letter instead.
  QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), typed.toUpper(),
                  key->isAutoRepeat(), key->count());
  // The new event passes through this filter again, but its upper-case text lies outside a to f,
  // so it reaches the edit; returning true then drops the original. Typing "1a2f" thus gives
  // "1A2F", which the exporter can read as an address.
  QCoreApplication::sendEvent(edit, &upper);
  return true;
}

}  // namespace corvanel::gui
