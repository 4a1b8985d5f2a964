// The structure editing dialogs and the component palette over a network built in the working
// folder of a new project: the limits each dialog takes from the catalogue and the containers,
// and the results it hands back.

#include "StructureFixture.h"
#include "Winspinedit.h"
#include "untStructureTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QStringList items(QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// While `run` runs, the first modal dialog that opens is recorded and gets the key.
QString runAnswering(const std::function<void()>& run, int key)
{
    QString opened;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
            QTest::keyClick(target, Qt::Key(key));
        }
    });
    timer.start();
    run();
    timer.stop();
    return opened;
}

} // namespace

class StructureDialogsTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        if (HasFatalFailure())
            return;
        controller = add(Controllers, 1);
        busUnit = add(BusUnits, 1, controller);
    }

    // A detector type of the catalogue's first detector type's class and number with other
    // limits.
    TNodeTypeData detectorType(int maxObjects, int classMax, int minAddr, int maxAddr) const
    {
        TNodeTypeData t = *type(Detectors);
        t.MaxObjects = quint8(maxObjects);
        t.ClassMaxObjects = quint8(classMax);
        t.MinAddr = quint8(minAddr);
        t.MaxAddr = quint8(maxAddr);
        return t;
    }

    TAddrNode* controller = nullptr;
    TAddrNode* busUnit = nullptr;
};

TEST_F(StructureDialogsTest, AddCountIsTheSmallestRoomLeft)
{
    // Six detectors of the type at 1..6; another detector type at 7.
    for (int a = 1; a <= 6; ++a)
        add(Detectors, quint8(a), busUnit);
    add(Detectors, 7, busUnit, QString(), 1);
    TAddrNodeContainer* bus = children(busUnit);
    struct Case
    {
        const char* what;
        int maxObjects, classMax, minAddr, maxAddr;
        // The highest count offered; 0: refused with the message.
        int count;
    };
    const Case cases[] = {
        {"type room", 8, 100, 1, 57, 2},
        {"class room", 100, 8, 1, 127, 1},
        {"free addresses", 100, 100, 5, 9, 2},
        {"type at its limit", 6, 100, 1, 127, 0},
        {"type over its limit", 4, 100, 1, 127, 0},
        {"class over its limit", 100, 3, 1, 127, 0},
        {"no free address", 100, 100, 1, 7, 0},
        {"empty range", 100, 100, 9, 8, 0},
        {"whole byte range", 255, 255, 0, 255, 248},
    };
    for (const Case& c : cases) {
        prompts.clear();
        const TNodeTypeData t = detectorType(c.maxObjects, c.classMax, c.minAddr, c.maxAddr);
        const bool prepared = addNode->Prepare(t, bus);
        EXPECT_EQ(prepared, c.count > 0) << c.what;
        if (!prepared) {
            ASSERT_EQ(prompts.records.size(), 1) << c.what;
            EXPECT_EQ(prompts.records[0].kind, "information");
            EXPECT_EQ(prompts.records[0].caption, "Добавить компонент");
            EXPECT_EQ(prompts.records[0].text,
                      "Невозможно добавить новые компоненты. В родительском компоненте уже "
                      "содержиться максимально возможное количество компонентов типа\"ИП-Д\"");
            continue;
        }
        EXPECT_TRUE(prompts.records.isEmpty()) << c.what;
        auto* number = testsupport::findChild<TWinSpinEdit>(addNode.get(), "wseNumber");
        EXPECT_EQ(number->MaxValue(), c.count) << c.what;
        EXPECT_EQ(number->Value(), 1) << c.what;
        // A count of exactly 1 cannot be changed.
        EXPECT_EQ(number->isReadOnly(), c.count == 1) << c.what;
    }
    // On an empty bus all 256 addresses are free and offered; the count is held by the limits.
    TAddrNode* empty = add(BusUnits, 2, controller);
    EXPECT_EQ(children(empty)->CountFreeAddresses(0, 255), 256);
    ASSERT_TRUE(addNode->Prepare(detectorType(255, 255, 0, 255), children(empty)));
    EXPECT_EQ(testsupport::findChild<QComboBox>(addNode.get(), "cbxAddress")->count(), 256);
    EXPECT_EQ(testsupport::findChild<TWinSpinEdit>(addNode.get(), "wseNumber")->MaxValue(), 255);
}

TEST_F(StructureDialogsTest, AddOffersAddressesAndPlansNamedNodes)
{
    for (int a : {1, 2, 3, 4, 6, 8})
        add(Detectors, quint8(a), busUnit);
    TAddrNodeContainer* bus = children(busUnit);
    const TNodeTypeData t = detectorType(100, 100, 1, 9);
    ASSERT_TRUE(addNode->Prepare(t, bus));
    auto* list = testsupport::findChild<QComboBox>(addNode.get(), "cbxAddress");
    auto* state = testsupport::findChild<QLabel>(addNode.get(), "lblIsAddrFree");
    auto* only = testsupport::findChild<QCheckBox>(addNode.get(), "chbUseFreeAddrsOnly");
    EXPECT_EQ(items(list), QStringList({"5", "7", "9"}));
    EXPECT_EQ(testsupport::findChild<QLineEdit>(addNode.get(), "edtName")->text(), "ИП-Д");
    EXPECT_EQ(state->text(), "Ziruv свободен");

    // Three nodes from 9 on go round to the start of the list.
    list->setCurrentIndex(2);
    testsupport::findChild<TWinSpinEdit>(addNode.get(), "wseNumber")->SetValue(3);
    using P = StructureLimits::TPlannedNode;
    EXPECT_EQ(addNode->Additions(), (std::vector<P>{{9, "ИП-Д 9"}, {5, "ИП-Д 5"}, {7, "ИП-Д 7"}}));
    // A name of 32 characters and the address make a name cut to 32.
    const QString stem = QString(32, QChar(u'Щ'));
    testsupport::findChild<QLineEdit>(addNode.get(), "edtName")->setText(stem + "XYZ");
    EXPECT_EQ(addNode->NameStem(), stem);
    EXPECT_EQ(addNode->Additions().front().Name, stem);

    // Every address of the range; a taken one is shown in red.
    only->click();
    EXPECT_EQ(items(list), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    list->setCurrentIndex(5);
    EXPECT_EQ(state->text(), "Ziruv занят");
    EXPECT_EQ(state->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(
        testsupport::findChild<QLabel>(addNode.get(), "imgAddrUsed")->isVisibleTo(addNode.get()));
    EXPECT_FALSE(
        testsupport::findChild<QLabel>(addNode.get(), "imgAddrFree")->isVisibleTo(addNode.get()));
    only->click();

    // Enter in the count takes the dialog's OK; Escape its cancel.
    bool accepted = false;
    EXPECT_EQ(runAnswering([&] { accepted = addNode->Execute(); }, Qt::Key_Return), "frmAddNode");
    EXPECT_TRUE(accepted);
    EXPECT_EQ(runAnswering([&] { accepted = addNode->Execute(); }, Qt::Key_Escape), "frmAddNode");
    EXPECT_FALSE(accepted);
}

TEST_F(StructureDialogsTest, ChangeAddressOffersTheFreeAddressesOfTheNodesRange)
{
    TAddrNodeContainer* bus = children(controller);
    // The bus units' range is 1..16; the unit itself holds 1.
    bool accepted = false;
    const QString opened =
        runAnswering([&] { accepted = changeAddress->Execute(busUnit, bus); }, Qt::Key_Return);
    EXPECT_EQ(opened, "frmChangeAddress");
    EXPECT_TRUE(accepted);
    auto* list = testsupport::findChild<QComboBox>(changeAddress.get(), "cbxAddress");
    EXPECT_EQ(list->count(), 15);
    EXPECT_EQ(list->itemText(0), "2");
    EXPECT_EQ(changeAddress->Address(), 2);

    // Every address taken: the message, and the dialog does not open.
    for (int a = 2; a <= 16; ++a)
        add(BusUnits, quint8(a), controller);
    prompts.clear();
    const QString none =
        runAnswering([&] { accepted = changeAddress->Execute(busUnit, bus); }, Qt::Key_Return);
    EXPECT_EQ(none, "");
    EXPECT_FALSE(accepted);
    EXPECT_EQ(prompts.texts("information"), QStringList{"Нет свободных адресов"});
}

TEST_F(StructureDialogsTest, ZoneLimitIsTheSmallestOfTheSelection)
{
    TAddrNode* d1 = add(Detectors, 1, busUnit);
    TAddrNode* d2 = add(Detectors, 2, busUnit);
    setFileValue(d1, "3003sub1", "40", "HighLimit");
    setFileValue(d2, "3003sub1", "12", "HighLimit");
    ASSERT_EQ(d2->ZoneLimit(), 12);
    // The controller has no zones and does not count.
    EXPECT_EQ(StructureLimits::ZoneLimit({controller, d1, d2}), 12);
    EXPECT_EQ(StructureLimits::ZoneLimit({controller}), -1);

    auto* zone = testsupport::findChild<TWinSpinEdit>(group.get(), "wseGroup");
    EXPECT_EQ(zone->Value(), 1);
    // The zone taken last time, then a selection that allows fewer zones.
    struct Case
    {
        int before;
        int value;
        int limit;
        int zone;
    };
    const Case cases[] = {{64, 40, 12, 12}, {64, 5, 0, 0}, {12, 12, 12, 12}, {64, 0, 64, 0}};
    for (const Case& c : cases) {
        group->SetMaxZone(c.before);
        zone->SetValue(c.value);
        group->SetMaxZone(c.limit);
        EXPECT_EQ(int(group->Zone()), c.zone) << c.before << " " << c.value << " " << c.limit;
    }
    group->SetMaxZone(0);
    EXPECT_TRUE(zone->isReadOnly());
    // The spin edit wraps from the highest zone to none.
    group->SetMaxZone(12);
    zone->SetValue(12);
    emit zone->upDown()->clicked(TUDBtnType::btNext);
    EXPECT_EQ(int(group->Zone()), 0);
}

TEST_F(StructureDialogsTest, OkTakesNoZoneTheUserHasNotSeen)
{
    // 65 over a limit of 64 wraps to "no zone", a cleared field keeps the zone it had: the
    // first OK shows the zone it would take, by the key or by the mouse, and only a second OK
    // takes it.
    auto* zone = testsupport::findChild<TWinSpinEdit>(group.get(), "wseGroup");
    auto* ok = testsupport::findChild<QPushButton>(group.get(), "btnOk");
    struct Case
    {
        const char* typed;
        bool byMouse;
        bool firstOkCloses;
        QString shown;
        int zone;
    };
    const Case cases[] = {
        {"7", false, true, "7", 7},
        {"65", false, false, "0", 0},
        {"65", true, false, "0", 0},
        {"", false, false, "5", 5},
    };
    for (const Case& c : cases) {
        group->SetMaxZone(64);
        zone->SetValue(5);
        int oks = 0;
        bool openAfterFirst = false;
        QString shown;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != group.get())
                return;
            if (oks++ > 0) {
                QTest::keyClick(zone, Qt::Key_Return);
                return;
            }
            zone->setFocus();
            zone->selectAll();
            if (*c.typed)
                QTest::keyClicks(zone, QString::fromLatin1(c.typed));
            else
                QTest::keyClick(zone, Qt::Key_Backspace);
            if (c.byMouse)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                QTest::keyClick(zone, Qt::Key_Return);
            openAfterFirst = group->isVisible();
            shown = zone->text();
        });
        timer.start();
        EXPECT_TRUE(group->Execute()) << c.typed;
        timer.stop();
        EXPECT_EQ(openAfterFirst, !c.firstOkCloses) << c.typed;
        EXPECT_EQ(oks, c.firstOkCloses ? 1 : 2) << c.typed;
        EXPECT_EQ(shown, c.shown) << c.typed;
        EXPECT_EQ(int(group->Zone()), c.zone) << c.typed;
    }
}

TEST_F(StructureDialogsTest, GroupRenameEscapesReplaceTheSelection)
{
    auto* pattern = testsupport::findChild<QLineEdit>(groupRename.get(), "edtTemplate");
    EXPECT_EQ(pattern->text(), "\\i");
    pattern->selectAll();
    testsupport::findChild<QPushButton>(groupRename.get(), "btnZone")->click();
    EXPECT_EQ(pattern->text(), "\\z");
    EXPECT_EQ(pattern->cursorPosition(), 2);
    EXPECT_FALSE(pattern->hasSelectedText());
    testsupport::findChild<QPushButton>(groupRename.get(), "btnBackslash")->click();
    EXPECT_EQ(pattern->text(), "\\z\\\\");
    EXPECT_EQ(groupRename->Begin(), 1);
    EXPECT_EQ(groupRename->Step(), 1);
}

TEST_F(StructureDialogsTest, PaletteListsTheCatalogueByClass)
{
    auto* box = qobject_cast<TfrmComponentsBox*>(main->ComponentsBox());
    ASSERT_NE(box, nullptr);
    QStringList captions;
    for (QToolButton* b : box->Buttons())
        captions << b->text();
    EXPECT_EQ(captions, QStringList({"ППКП-А", "БША", "ИП-Д", "ИП-Т", "БВВ"}));
    QToolButton* smoke = box->Buttons()[2];
    EXPECT_EQ(box->TypeOf(smoke), type(Detectors, 0));
    auto* hint = testsupport::findChild<QLabel>(box, "lblHint");
    EXPECT_EQ(hint->text(), "Перетащите компонент в окно структуры сети");
    box->ButtonPressed(smoke);
    EXPECT_TRUE(smoke->isChecked());
    EXPECT_TRUE(hint->text().startsWith("ИП-Д\n\n"));
    box->ButtonPressed(box->Buttons()[0]);
    EXPECT_FALSE(smoke->isChecked());
    box->ButtonPressed(box->Buttons()[0]);
    EXPECT_FALSE(box->Buttons()[0]->isChecked());
    EXPECT_EQ(hint->text(), "Перетащите компонент в окно структуры сети");
    box->pmiSmallIconsClick();
    EXPECT_EQ(smoke->iconSize(), QSize(16, 16));
}
