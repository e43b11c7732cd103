// Checks every dialog template as data: ids, geometry, styles the pages rely on, language keys,
// and the bitmaps the templates name.
#include <gtest/gtest.h>

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "res/dialog_ids.h"
#include "res/ids_basic_page.h"
#include "res/ids_ext485_page.h"
#include "res/ids_main_form.h"
#include "res/ids_network_page.h"
#include "res/ids_projector_page.h"
#include "res/ids_projector_pjlink.h"
#include "res/ids_projector_rs232.h"
#include "res/ids_update_page.h"
#include "support/font_faces.h"
#include "ui/app_fonts.h"
#include "ui/bitmaps.h"
#include "ui/control_template.h"
#include "ui/template_dialog.h"

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;

// A drop-down's height in a template is that of its opened list; closed it takes one line.
constexpr int kClosedListHeight = 14;

// The size a dialog must have, in the dialog units of its template rather than in pixels.
struct DialogSize {
  int id, cx, cy;
};

// Position matters as well as content: kControlKeys holds its maps in this same order and
// LanguageKeysNameExactlyTheLocalisedControls pairs the two by index. Adding or moving a dialog
// here needs the same change there; the static_assert in that test notices a different count but
// not a different order.
const DialogSize kDialogs[] = {
    {IDD_MAIN_FORM, 480, 420},       {IDD_UPDATE_PAGE, 460, 330},    {IDD_BASIC_PAGE, 460, 330},
    {IDD_PROJECTOR_PAGE, 460, 330},  {IDD_NETWORK_PAGE, 460, 330},   {IDD_EXT485_PAGE, 460, 330},
    {IDD_PROJECTOR_RS232, 448, 240}, {IDD_PROJECTOR_PJLINK, 448, 240},
};

// A rectangle in dialog units, covering x up to but not including x + cx, and y likewise. Both
// tests below depend on that half-open reading.
struct Rect {
  int x, y, cx, cy;
  // Strict comparisons let neighbours share an edge: {0, 0, 10, 10} and {10, 0, 5, 10} do not
  // intersect, because 10 < 10 is false.
  bool Intersects(const Rect& o) const {
    return x < o.x + o.cx && o.x < x + cx && y < o.y + o.cy && o.y < y + cy;
  }
  // Edges may coincide, so a control flush with its dialog's border counts as inside, and a
  // rectangle contains itself. A negative or zero size is not rejected here; the callers that care
  // check it themselves.
  bool Contains(const Rect& o) const {
    return o.x >= x && o.y >= y && o.x + o.cx <= x + cx && o.y + o.cy <= y + cy;
  }
};

// Throws instead of returning null so callers can use the reference at once; a missing template
// then fails the running test with its id in the message.
const DialogTemplate& Get(int id) {
  const DialogTemplate* t = ui::FindDialogTemplate(id);
  if (!t) throw std::runtime_error("no template " + std::to_string(id));
  return *t;
}

// Returns the first match in template order, or null. Ids other than -1 are unique within a
// dialog, as IdsAreUniqueAndControlsLieInsideTheirDialog checks, but -1 is shared by many controls
// and is no use as a search key.
const ControlTemplate* FindControl(const DialogTemplate& t, int id) {
  for (const ControlTemplate& c : t.controls)
    if (c.id == id) return &c;
  return nullptr;
}

// The kinds whose cy is the height of the opened list, which ShownRects must cut down to the
// closed line.
bool IsList(ControlKind k) { return k == ControlKind::kDropDownList || k == ControlKind::kComboBox; }
// The kinds allowed to surround other controls; the overlap test excuses no others.
bool IsFrame(ControlKind k) { return k == ControlKind::kEtchedFrame || k == ControlKind::kGroupBox; }

// Where each control shows once created: lists closed, and an up-down aligned right inside
// its buddy's right edge, the buddy narrowed by the up-down's width.
std::vector<Rect> ShownRects(const DialogTemplate& t) {
  // Entry i belongs to t.controls[i], and callers index both together, so no control may be
  // skipped when filling this.
  std::vector<Rect> r;
  // First pass: every rectangle is stored before any up-down is handled, since the second pass
  // changes two entries at a time. A list with cy 140 becomes 14 high, while one lower than 14
  // keeps its own height.
  for (const ControlTemplate& c : t.controls)
    r.push_back({c.x, c.y, c.cx, IsList(c.kind) ? std::min(c.cy, kClosedListHeight) : c.cy});
  // An up-down's buddy is the control just before it in the template, so the loop starts at 1 and
  // an up-down in first place would keep its own rectangle.
  for (size_t i = 1; i < t.controls.size(); ++i) {
    const ControlTemplate& c = t.controls[i];
    if (c.kind != ControlKind::kUpDown || !(c.style & ui::kAlignRight)) continue;
    // The buddy is narrowed first and the up-down is then put at its new right edge, so the pair
    // still fills the buddy's original rectangle. With an edit {6, 32, 40, 12} and an up-down 11
    // wide, the edit becomes 29 wide and the up-down starts at 6 + 29 = 35, ending at 46 as the
    // edit did. The up-down's own x, y and cy are ignored.
    Rect& buddy = r[i - 1];
    buddy.cx -= c.cx;
    r[i] = {buddy.x + buddy.cx, buddy.y, c.cx, buddy.cy};
  }
  return r;
}

// Labels a control in failure messages. The text is included because an id of -1 does not tell one
// control from another.
std::string Name(const ControlTemplate& c) { return std::to_string(c.id) + " \"" + c.text + "\""; }

TEST(DialogTemplates, EachDialogIsFoundWithItsSizeAndFont) {
  for (const DialogSize& d : kDialogs) {
    SCOPED_TRACE(d.id);
    const DialogTemplate* t = ui::FindDialogTemplate(d.id);
    // Stops the whole test at a missing template, as the lines below dereference the pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, d.id);
    EXPECT_EQ(t->cx, d.cx);
    EXPECT_EQ(t->cy, d.cy);
    EXPECT_STREQ(t->font_face, "나눔고딕코딩");
    EXPECT_EQ(t->point_size, 9);
    EXPECT_FALSE(t->controls.empty());
  }
  // An unknown id must give null, not some default template. 1806 sits just after the page ids
  // 1801 to 1805 that the gallery tool lists.
  EXPECT_EQ(ui::FindDialogTemplate(0), nullptr);
  EXPECT_EQ(ui::FindDialogTemplate(1806), nullptr);
}

TEST(DialogTemplates, IdsAreUniqueAndControlsLieInsideTheirDialog) {
  for (const DialogSize& d : kDialogs) {
    SCOPED_TRACE(d.id);
    const DialogTemplate& t = Get(d.id);
    const Rect dialog{0, 0, t.cx, t.cy};
    // Bounds are checked on the shown rectangles because an opened list may reach past the dialog.
    // Control 5367 of the 485 page has y 306 and cy 140, which ends at 446 on a page 330 high;
    // closed, it ends at 320.
    const std::vector<Rect> shown = ShownRects(t);
    std::set<int> ids;
    for (size_t i = 0; i < t.controls.size(); ++i) {
      const ControlTemplate& c = t.controls[i];
      // Controls that no code addresses share the id -1, so only the others have to be unique.
      if (c.id != -1) {
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
      }
      // Contains would accept an empty or negative size, so the template's own size is checked
      // separately.
      EXPECT_GT(c.cx, 0) << Name(c);
      EXPECT_GT(c.cy, 0) << Name(c);
      EXPECT_TRUE(dialog.Contains(shown[i])) << Name(c);
    }
  }
}

// Compares each pair of controls once, using the rectangles from ShownRects, so an up-down and its
// narrowed buddy touch without overlapping.
TEST(DialogTemplates, VisibleControlsDoNotOverlapExceptInsideFrames) {
  for (const DialogSize& d : kDialogs) {
    SCOPED_TRACE(d.id);
    const DialogTemplate& t = Get(d.id);
    const std::vector<Rect> shown = ShownRects(t);
    for (size_t i = 0; i < t.controls.size(); ++i) {
      for (size_t j = i + 1; j < t.controls.size(); ++j) {
        const ControlTemplate& a = t.controls[i];
        const ControlTemplate& b = t.controls[j];
        // One hidden control is enough to excuse the pair, which lets a hidden placeholder lie
        // under the controls that share its area.
        if ((a.style | b.style) & ui::kHidden) continue;
        if (!shown[i].Intersects(shown[j])) continue;
        // Only full containment is excused. A control at x 90 and 20 wide in a frame that ends at
        // 100 crosses the border and is still reported. The next line repeats the check the other
        // way round, as the frame may come after its contents in the template.
        if (IsFrame(a.kind) && shown[i].Contains(shown[j])) continue;
        if (IsFrame(b.kind) && shown[j].Contains(shown[i])) continue;
        ADD_FAILURE() << Name(a) << " overlaps " << Name(b);
      }
    }
  }
}

TEST(DialogTemplates, EveryUpDownFollowsTheDigitsOnlyEditItDrives) {
  int seen = 0;
  for (const DialogSize& d : kDialogs) {
    const DialogTemplate& t = Get(d.id);
    for (size_t i = 0; i < t.controls.size(); ++i) {
      const ControlTemplate& c = t.controls[i];
      if (c.kind != ControlKind::kUpDown) continue;
      ++seen;
      SCOPED_TRACE(c.id);
      constexpr std::uint32_t kNeeded = ui::kAutoBuddy | ui::kAlignRight | ui::kSetBuddyInt | ui::kArrowKeys;
      // Masking and comparing with the full mask demands all four flags; testing the masked value
      // for non-zero would pass with just one.
      EXPECT_EQ(c.style & kNeeded, kNeeded);
      // The index is unsigned, so i - 1 at zero would wrap round to a huge value; the assertion
      // leaves the test before that.
      ASSERT_GT(i, 0u);
      const ControlTemplate& buddy = t.controls[i - 1];
      EXPECT_EQ(buddy.kind, ControlKind::kEdit);
      EXPECT_TRUE(buddy.style & ui::kDigitsOnly);
    }
  }
  EXPECT_GT(seen, 0);  // guards the loop against finding nothing to check
}

// Radio groups as the dialog manager forms them: a group runs from a control with kGroupStart
// to the next one, in template order.
TEST(DialogTemplates, NetworkPageHasTwoSeparateRadioGroups) {
  const DialogTemplate& t = Get(IDD_NETWORK_PAGE);
  std::vector<std::vector<int>> groups;
  // Starts true so that the first radio button opens a group even without kGroupStart, which also
  // means groups.back() is not reached on an empty vector.
  bool new_group = true;
  for (const ControlTemplate& c : t.controls) {
    // The flag is read before the kind is filtered, because a label or edit with kGroupStart ends
    // the radio group before it too. The group itself is created only when a radio button follows,
    // so such controls leave no empty groups.
    if (c.style & ui::kGroupStart) new_group = true;
    if (c.kind != ControlKind::kRadioButton) continue;
    if (new_group) groups.emplace_back();
    groups.back().push_back(c.id);
    // Later radio buttons join this group until another kGroupStart is met.
    new_group = false;
  }
  const std::vector<std::vector<int>> expected = {
      {IDC_IPCONF_RADIO_DHCP1, IDC_IPCONF_RADIO_DHCP0},
      {IDC_IPCONF_RADIO_AUTODNS1, IDC_IPCONF_RADIO_AUTODNS0}};
  // Compares the order inside each group as well as the membership.
  EXPECT_EQ(groups, expected);
}

// Rows generated from their formulas: the first and last rows, and which rows carry extras.
TEST(DialogTemplates, RowsFollowTheirFormulas) {
  struct Expect {
    int dialog, id;
    ControlKind kind;
    int x, y, cx, cy;
  };
  // Ids rise by 10 and y by 18 from one row to the next. On the 485 page, label 5211 at y 38 is
  // row 1, and row 16 is 5211 + 15 * 10 = 5361 at 38 + 15 * 18 = 308. On the PJLink page, button
  // 3222 at y 86 leads in the same way to 3292 at 86 + 7 * 18 = 212.
  const Expect cases[] = {
      {IDD_EXT485_PAGE, 5211, ControlKind::kStaticText, 12, 38, 26, 8},
      {IDD_EXT485_PAGE, 5212, ControlKind::kDropDownList, 44, 36, 60, 140},
      {IDD_EXT485_PAGE, 5218, ControlKind::kPushButton, 422, 35, 26, 14},
      {IDD_EXT485_PAGE, 5361, ControlKind::kStaticText, 12, 308, 26, 8},
      {IDD_EXT485_PAGE, 5363, ControlKind::kEdit, 110, 306, 124, 12},
      {IDD_EXT485_PAGE, 5367, ControlKind::kDropDownList, 366, 306, 50, 140},
      {IDD_EXT485_PAGE, 5368, ControlKind::kPushButton, 422, 305, 26, 14},
      {IDD_PROJECTOR_RS232, 3121, ControlKind::kStaticText, 12, 88, 54, 8},
      {IDD_PROJECTOR_RS232, 3122, ControlKind::kEdit, 70, 86, 190, 12},
      {IDD_PROJECTOR_RS232, 3193, ControlKind::kDropDownList, 284, 212, 40, 80},
      {IDD_PROJECTOR_RS232, 3194, ControlKind::kDropDownList, 346, 212, 40, 80},
      {IDD_PROJECTOR_RS232, 3195, ControlKind::kPushButton, 406, 212, 18, 12},
      {IDD_PROJECTOR_PJLINK, 3221, ControlKind::kStaticText, 12, 88, 54, 8},
      {IDD_PROJECTOR_PJLINK, 3222, ControlKind::kPushButton, 70, 86, 18, 12},
      {IDD_PROJECTOR_PJLINK, 3243, ControlKind::kEdit, 110, 122, 40, 12},
      {IDD_PROJECTOR_PJLINK, 3273, ControlKind::kEdit, 110, 176, 40, 12},
      {IDD_PROJECTOR_PJLINK, 3292, ControlKind::kPushButton, 70, 212, 18, 12},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.id);
    const ControlTemplate* c = FindControl(Get(e.dialog), e.id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, e.kind);
    // Comparing the four numbers as vectors prints the whole rectangle when one of them is wrong.
    EXPECT_EQ((std::vector<int>{c->x, c->y, c->cx, c->cy}), (std::vector<int>{e.x, e.y, e.cx, e.cy}));
  }
  // Only rows 3-6 of the PJLink page have an input-number edit; the key map stops at row 16.
  for (int id : {3223, 3233, 3283, 3293}) {
    // These are the ids an edit would have in the two rows before and the two rows after rows 3 to
    // 6. The id may be absent or belong to another kind of control; only an edit is wrong.
    const ControlTemplate* c = FindControl(Get(IDD_PROJECTOR_PJLINK), id);
    EXPECT_TRUE(c == nullptr || c->kind != ControlKind::kEdit) << id;
  }
  // 5371 would be the label of a row 17, at 5211 + 16 * 10.
  EXPECT_EQ(FindControl(Get(IDD_EXT485_PAGE), 5371), nullptr);
  const ControlTemplate* label = FindControl(Get(IDD_EXT485_PAGE), 5361);
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->text, "#16 :");
  const ControlTemplate* key_map = FindControl(Get(IDD_EXT485_PAGE), 5362);
  ASSERT_NE(key_map, nullptr);
  // List entries are separated by newlines, so this text without one is a single entry.
  EXPECT_STREQ(key_map->items, "KEY MAP NONE");
  // The pointer is used unchecked because 5363 is among the cases above, whose ASSERT_NE has
  // already ended the test if it is missing.
  EXPECT_STREQ(FindControl(Get(IDD_EXT485_PAGE), 5363)->items, "");
}

// Edit and list styles, limits and hidden controls that the pages' behaviour depends on.
TEST(DialogTemplates, StylesAndLimitsThePagesRelyOn) {
  // Flags in set must all be present and flags in clear all absent; flags in neither are left
  // open. The limit is compared exactly, so a 0 there is an expectation too and not a skipped
  // check.
  struct Expect {
    int dialog, id;
    std::uint32_t set, clear;
    int limit;
  };
  // The MAC address fields differ on purpose: the entries for fields 1 and 3 must be read-only,
  // those for 4 and 6 must not be, and each holds two characters.
  const Expect cases[] = {
      {IDD_BASIC_PAGE, IDC_MOTOR_EDIT_PROJONDELAYM1, ui::kDigitsOnly | ui::kAutoHScroll, 0, 0},
      {IDD_BASIC_PAGE, IDC_MOTOR_EDIT_PROJOFFTIMEM2, ui::kDigitsOnly | ui::kAutoHScroll, 0, 0},
      {IDD_NETWORK_PAGE, IDC_SYSETH_EDIT_MAC1, ui::kUpperCase | ui::kReadOnly | ui::kAutoHScroll, 0, 2},
      {IDD_NETWORK_PAGE, IDC_SYSETH_EDIT_MAC3, ui::kUpperCase | ui::kReadOnly, 0, 2},
      {IDD_NETWORK_PAGE, IDC_SYSETH_EDIT_MAC4, ui::kUpperCase | ui::kAutoHScroll, ui::kReadOnly, 2},
      {IDD_NETWORK_PAGE, IDC_SYSETH_EDIT_MAC6, ui::kUpperCase, ui::kReadOnly, 2},
      {IDD_NETWORK_PAGE, IDC_SYSETH_EDIT_CTRLPORT, ui::kDigitsOnly, 0, 0},
      {IDD_NETWORK_PAGE, IDC_WEBMAN_EDIT_HOST, ui::kAutoHScroll, 0, 59},
      {IDD_NETWORK_PAGE, IDC_WEBMAN_EDIT_URL, ui::kAutoHScroll, 0, 63},
      {IDD_NETWORK_PAGE, IDC_WEBMAN_EDIT_INDEX, ui::kAutoHScroll, 0, 63},
      {IDD_NETWORK_PAGE, IDC_SYSETH_STATIC_MAC, ui::kRightAlign, 0, 0},
      {IDD_NETWORK_PAGE, IDC_SYSETH_STATIC_CTRLPORT, ui::kRightAlign, 0, 0},
      {IDD_PROJECTOR_PAGE, IDC_PROJ_EDIT_NAME, 0, ui::kDigitsOnly, 19},
      {IDD_PROJECTOR_PAGE, IDC_PROJ_STATIC_TYPE, ui::kRightAlign, 0, 0},
      {IDD_PROJECTOR_PAGE, IDC_PROJ_BUTTON_RESETDATA, ui::kHidden, 0, 0},
      {IDD_PROJECTOR_PAGE, IDC_PROJ_FRAME_SUBPAGE, ui::kHidden, 0, 0},
      {IDD_PROJECTOR_PJLINK, IDC_PROJPL_EDIT_IN1, ui::kDigitsOnly, 0, 2},
      {IDD_PROJECTOR_PJLINK, IDC_PROJPL_EDIT_IN4, ui::kDigitsOnly, 0, 2},
      {IDD_PROJECTOR_PJLINK, IDC_PROJPL_EDIT_CTRLPORT, ui::kDigitsOnly, 0, 0},
      {IDD_PROJECTOR_PJLINK, IDC_PROJPL_STATIC_IPADDR, ui::kRightAlign, 0, 0},
      {IDD_PROJECTOR_PJLINK, IDC_PROJPL_STATIC_CTRLPORT, ui::kRightAlign, 0, 0},
      {IDD_EXT485_PAGE, Ext485RowBase(1) + kExt485Text, ui::kAutoHScroll, 0, 0},
      {IDD_UPDATE_PAGE, IDC_FIRMWARE_EDIT_PATH, ui::kReadOnly, 0, 0},
      {IDD_MAIN_FORM, IDC_TAB_PLACEHOLDER, ui::kHidden, 0, 0},
      {IDD_MAIN_FORM, IDC_BUTTON_SAVE, ui::kHidden, 0, 0},
      {IDD_MAIN_FORM, IDC_BUTTON_LOAD, ui::kHidden, 0, 0},
      {IDD_MAIN_FORM, IDC_BUTTON_OPENFILE, ui::kHidden, 0, 0},
      {IDD_MAIN_FORM, IDC_BUTTON_SAVEFILE, ui::kHidden, 0, 0},
      {IDD_MAIN_FORM, IDC_BUTTON_FACTORYRESET, 0, ui::kHidden, 0},
      {IDD_MAIN_FORM, IDC_COMBO_LANGUAGE, ui::kSort, 0, 0},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.id);
    const ControlTemplate* c = FindControl(Get(e.dialog), e.id);
    ASSERT_NE(c, nullptr);
    // With set or clear at 0, its comparison becomes 0 == 0 and holds for any style.
    EXPECT_EQ(c->style & e.set, e.set);
    EXPECT_EQ(c->style & e.clear, 0u);
    EXPECT_EQ(c->limit, e.limit);
  }
  // The tab placeholder keeps the rectangle the tab control is moved onto.
  const ControlTemplate* tabs = FindControl(Get(IDD_MAIN_FORM), IDC_TAB_PLACEHOLDER);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ((std::vector<int>{tabs->x, tabs->y, tabs->cx, tabs->cy}), (std::vector<int>{6, 34, 468, 350}));
}

// The # operator takes the argument as spelled, before any macro expansion, so
// KEY(IDC_BUTTON_SAVE) yields the text "IDC_BUTTON_SAVE" paired with that id's number. Wrapping
// KEY in another macro could expand the name first and lose the spelling.
#define KEY(name) {#name, name}

// Every control text that a language file replaces, with the control it labels. The ids come
// from the headers, whose names are the keys, so a key on the wrong control shows here.
const std::map<std::string, int> kControlKeys[] = {
    {KEY(IDC_BUTTON_SAVE), KEY(IDC_BUTTON_LOAD), KEY(IDC_BUTTON_FACTORYRESET), KEY(IDC_BUTTON_CONNECT),
     KEY(IDC_BUTTON_STOP), KEY(IDC_BUTTON_OPENFILE), KEY(IDC_BUTTON_SAVEFILE)},
    {KEY(IDC_PAGEUPDATE_HEADER), KEY(IDC_FIRMWARE_STATIC_INFO1), KEY(IDC_FIRMWARE_STATIC_INFO2),
     KEY(IDC_FIRMWARE_STATIC_UPDATE1), KEY(IDC_FIRMWARE_STATIC_UPDATE2), KEY(IDC_FIRMWARE_STATIC_UPDATE3),
     KEY(IDC_FIRMWARE_BUTTON_BROWSE), KEY(IDC_FIRMWARE_BUTTON_START), KEY(IDC_FIRMWARE_BUTTON_STOP)},
    {KEY(IDC_PAGEDEF_HEADER), KEY(IDC_PAD_STATIC_SETTING), KEY(IDC_PAD_CHECK_BEEP),
     KEY(IDC_PWRMACRO_STATIC_SETTING), KEY(IDC_PWRMACRO_STATIC_PON), KEY(IDC_PWRMACRO_CHECK_PONPD),
     KEY(IDC_PWRMACRO_CHECK_PONPROJ), KEY(IDC_PWRMACRO_STATIC_POFF), KEY(IDC_PWRMACRO_CHECK_POFFPD),
     KEY(IDC_PWRMACRO_CHECK_POFFPROJ), KEY(IDC_PWRMACRO_CHECK_PCPD), KEY(IDC_MOTOR_STATIC_PROJON1),
     KEY(IDC_MOTOR_STATIC_PROJON2), KEY(IDC_MOTOR_CHECK_PROJONM1), KEY(IDC_MOTOR_STATIC_PROJONDELAYM1),
     KEY(IDC_MOTOR_STATIC_PROJONTIMEM1), KEY(IDC_MOTOR_CHECK_PROJONM2), KEY(IDC_MOTOR_STATIC_PROJONDELAYM2),
     KEY(IDC_MOTOR_STATIC_PROJONTIMEM2), KEY(IDC_MOTOR_STATIC_PROJOFF1), KEY(IDC_MOTOR_STATIC_PROJOFF2),
     KEY(IDC_MOTOR_CHECK_PROJOFFM1), KEY(IDC_MOTOR_STATIC_PROJOFFDELAYM1), KEY(IDC_MOTOR_STATIC_PROJOFFTIMEM1),
     KEY(IDC_MOTOR_CHECK_PROJOFFM2), KEY(IDC_MOTOR_STATIC_PROJOFFDELAYM2), KEY(IDC_MOTOR_STATIC_PROJOFFTIMEM2)},
    {KEY(IDC_PAGEPROJ_HEADER), KEY(IDC_PROJ_STATIC_NAME), KEY(IDC_PROJ_STATIC_TYPE),
     KEY(IDC_PROJ_BUTTON_FILEIMPORT), KEY(IDC_PROJ_BUTTON_FILEEXPORT)},
    {KEY(IDC_PAGENETWORK_HEADER), KEY(IDC_SYSETH_STATIC_CTRL), KEY(IDC_SYSETH_STATIC_MAC),
     KEY(IDC_SYSETH_STATIC_CTRLPORT), KEY(IDC_IPCONF_STATIC_NETWORK), KEY(IDC_IPCONF_RADIO_DHCP1),
     KEY(IDC_IPCONF_RADIO_DHCP0), KEY(IDC_IPCONF_STATIC_IPADDR), KEY(IDC_IPCONF_STATIC_SUBNET),
     KEY(IDC_IPCONF_STATIC_GATEWAY), KEY(IDC_IPCONF_RADIO_AUTODNS1), KEY(IDC_IPCONF_RADIO_AUTODNS0),
     KEY(IDC_IPCONF_STATIC_DNS1), KEY(IDC_IPCONF_STATIC_DNS2), KEY(IDC_IPCONF_BUTTON_OK),
     KEY(IDC_IPCONF_BUTTON_CANCEL), KEY(IDC_WEBMAN_STATIC_SETTING), KEY(IDC_WEBMAN_CHECK_ENABLE),
     KEY(IDC_WEBMAN_STATIC_HOST), KEY(IDC_WEBMAN_STATIC_URL), KEY(IDC_WEBMAN_STATIC_INDEX),
     KEY(IDC_WEBMAN_BUTTON_OK), KEY(IDC_WEBMAN_BUTTON_CANCEL)},
    {KEY(IDC_PAGEEXT485_HEADER)},
    {KEY(IDC_PROJRS_STATIC_COMM), KEY(IDC_PROJRS_STATIC_PROTOCOL), KEY(IDC_PROJRS_CHECK_CHARMODE),
     KEY(IDC_PROJRS_STATIC_SENDCNT), KEY(IDC_PROJRS_STATIC_TERMTIME), KEY(IDC_PROJRS_STATIC_PON),
     KEY(IDC_PROJRS_BUTTON_PON), KEY(IDC_PROJRS_STATIC_POFF), KEY(IDC_PROJRS_BUTTON_POFF),
     KEY(IDC_PROJRS_STATIC_IN1), KEY(IDC_PROJRS_BUTTON_IN1), KEY(IDC_PROJRS_STATIC_IN2),
     KEY(IDC_PROJRS_BUTTON_IN2), KEY(IDC_PROJRS_STATIC_IN3), KEY(IDC_PROJRS_BUTTON_IN3),
     KEY(IDC_PROJRS_STATIC_IN4), KEY(IDC_PROJRS_BUTTON_IN4), KEY(IDC_PROJRS_STATIC_CUT),
     KEY(IDC_PROJRS_BUTTON_CUT), KEY(IDC_PROJRS_STATIC_SHOW), KEY(IDC_PROJRS_BUTTON_SHOW)},
    {KEY(IDC_PROJPL_STATIC_NETWORK), KEY(IDC_PROJPL_STATIC_IPADDR), KEY(IDC_PROJPL_STATIC_CTRLPORT),
     KEY(IDC_PROJPL_BUTTON_IPSET), KEY(IDC_PROJPL_STATIC_PROTOCOL), KEY(IDC_PROJPL_STATIC_PON),
     KEY(IDC_PROJPL_BUTTON_PON), KEY(IDC_PROJPL_STATIC_POFF), KEY(IDC_PROJPL_BUTTON_POFF),
     KEY(IDC_PROJPL_STATIC_IN1), KEY(IDC_PROJPL_BUTTON_IN1), KEY(IDC_PROJPL_STATIC_IN2),
     KEY(IDC_PROJPL_BUTTON_IN2), KEY(IDC_PROJPL_STATIC_IN3), KEY(IDC_PROJPL_BUTTON_IN3),
     KEY(IDC_PROJPL_STATIC_IN4), KEY(IDC_PROJPL_BUTTON_IN4), KEY(IDC_PROJPL_STATIC_CUT),
     KEY(IDC_PROJPL_BUTTON_CUT), KEY(IDC_PROJPL_STATIC_SHOW), KEY(IDC_PROJPL_BUTTON_SHOW),
     KEY(IDC_PROJPL_CHECK_CUTV), KEY(IDC_PROJPL_CHECK_CUTA), KEY(IDC_PROJPL_STATIC_NOTE_IN1),
     KEY(IDC_PROJPL_STATIC_NOTE_IN2), KEY(IDC_PROJPL_STATIC_NOTE_IN3), KEY(IDC_PROJPL_STATIC_NOTE_IN4),
     KEY(IDC_PROJPL_STATIC_NOTE_CUT1), KEY(IDC_PROJPL_STATIC_NOTE_CUT2)},
};

#undef KEY

TEST(DialogTemplates, LanguageKeysNameExactlyTheLocalisedControls) {
  // The loop indexes both arrays with d, so a dialog without its own map must not compile. A
  // dialog with no localised text would still need an empty map.
  static_assert(std::size(kControlKeys) == std::size(kDialogs));
  for (size_t d = 0; d < std::size(kDialogs); ++d) {
    SCOPED_TRACE(kDialogs[d].id);
    std::map<std::string, int> found;
    for (const ControlTemplate& c : Get(kDialogs[d].id).controls) {
      // An empty key marks a control whose text no language file replaces. The key is
      // dereferenced, so a template must not leave it null.
      if (*c.language_key == '\0') continue;
      // On a repeated key emplace keeps the first control and reports false, which is why the
      // duplicate is caught here and not by the comparison below.
      EXPECT_TRUE(found.emplace(c.language_key, c.id).second) << "key twice: " << c.language_key;
      // A localised control must have a Korean default to show before a language applies.
      EXPECT_STRNE(c.text, "") << c.language_key;
    }
    // Comparing whole maps catches a missing key, an unexpected one and a key placed on the wrong
    // control. The map sorts by key, so template order plays no part.
    EXPECT_EQ(found, kControlKeys[d]);
  }
}

TEST(DialogTemplates, TextsAreValidUtf8) {
  for (const DialogSize& d : kDialogs) {
    for (const ControlTemplate& c : Get(d.id).controls) {
      for (const char* s : {c.text, c.items}) {
        // fromUtf8 does not fail on malformed bytes but puts U+FFFD in their place, so the test
        // looks for that character. The trip back to UTF-8 then shows any other change to the
        // bytes.
        const QString q = QString::fromUtf8(s);
        EXPECT_FALSE(q.contains(QChar::ReplacementCharacter)) << c.id;
        EXPECT_EQ(q.toStdString(), std::string(s)) << c.id;
      }
    }
  }
}

// Every default text and list entry, symbols such as "▶" and "~" included, is drawn by the
// dialog face itself: a character missing from it would show in some fallback face.
TEST(DialogTemplates, DefaultTextsAreDrawnWithTheDialogFace) {
  // The embedded fonts must be registered before a dialog is built, so that its controls can
  // resolve to them. The returned family is the name every drawn face is compared with.
  const QString family = ui::RegisterEmbeddedFonts();
  ASSERT_FALSE(family.isEmpty());
  for (const DialogSize& d : kDialogs) {
    SCOPED_TRACE(d.id);
    ui::TemplateDialog dialog(Get(d.id));
    for (const ControlTemplate& c : dialog.Template().controls) {
      // Controls with id -1 cannot be told apart by Control(id), so their texts are not covered
      // here.
      if (c.id == -1) continue;
      QWidget* widget = dialog.Control(c.id);
      ASSERT_NE(widget, nullptr) << c.id;
      for (const char* s : {c.text, c.items}) {
        if (*s == '\0') continue;
        // Uses the font the created widget really has, not the one named in the template. A text
        // can be drawn with more than one face, since a single missing character brings in a
        // fallback, so each reported face is compared.
        for (const QString& face : testing_support::FacesDrawing(QString::fromUtf8(s), widget->font()))
          EXPECT_EQ(face.toStdString(), family.toStdString()) << c.id << " \"" << s << "\"";
      }
    }
  }
}

TEST(Bitmaps, PicturesOfTheTemplatesExist) {
  for (const DialogSize& d : kDialogs) {
    for (const ControlTemplate& c : Get(d.id).controls) {
      if (c.kind != ControlKind::kPicture) continue;
      // A missing bitmap comes back as a null pixmap and not as an error, so without this check a
      // wrong number in a template would just show nothing.
      EXPECT_FALSE(ui::LoadBitmapResource(c.bitmap).isNull()) << c.id << " names bitmap " << c.bitmap;
    }
  }
}

TEST(Bitmaps, StatusPicturesAreToldApartByColour) {
  // A point in a picture and the colour expected there. Despite the field's name, near is matched
  // exactly, which is why the points must lie in flat areas of colour.
  struct Expect {
    int id;
    QPoint at;
    QColor near;
  };
  // Sampled away from outlines and anti-aliased edges.
  const Expect cases[] = {
      {IDB_STATUS_GREEN, {8, 8}, QColor(0, 176, 80)},
      {IDB_STATUS_GREY, {8, 8}, QColor(160, 160, 160)},
      {IDB_STATUS_WARNING, {5, 12}, QColor(255, 204, 0)},  // the triangle's yellow
      {IDB_STATUS_WARNING, {8, 7}, QColor(0, 0, 0)},       // its exclamation mark
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.id);
    const QPixmap pixmap = ui::LoadBitmapResource(e.id);
    // Guards the sampling below: every point used lies within 16 by 16, and a null pixmap stops
    // here too.
    ASSERT_EQ(pixmap.size(), QSize(16, 16));
    const QColor got = pixmap.toImage().pixelColor(e.at);
    // rgb() leaves the alpha out, so a transparent pixel of the right colour would pass the next
    // line; opacity needs its own check.
    EXPECT_EQ(got.alpha(), 255);
    EXPECT_EQ(got.rgb(), e.near.rgb()) << got.name().toStdString();
  }
  // The triangle leaves its corners transparent so it sits on any background.
  EXPECT_EQ(ui::LoadBitmapResource(IDB_STATUS_WARNING).toImage().pixelColor(0, 0).alpha(), 0);
  // Numbers without a picture give a null pixmap, which is what PicturesOfTheTemplatesExist relies
  // on to notice a bad number.
  EXPECT_TRUE(ui::LoadBitmapResource(318).isNull());
  EXPECT_TRUE(ui::LoadBitmapResource(0).isNull());
}

}  // namespace
