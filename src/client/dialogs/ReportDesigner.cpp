/*
 * Provides the report designer dialog. A graphics scene shows each present band as a caption strip
 * above a white area, with one movable item for each element, all in millimetres multiplied by
 * kScale. The dialog's own copy of the template is the model. Buttons, the property panel, drops
 * from the field tree and keys change that copy, and then rebuildScene recreates every item from
 * it and reselects the element by name. Dragging goes the other way: itemChange snaps and clamps
 * the item, and elementMoved writes the position back. m_updating mutes the change handlers while
 * the code itself sets widgets or selection, and markModified marks the title and refreshes the
 * preview.
 */
#include "client/dialogs/ReportDesigner.h"

#include "client/common/Ui.h"
#include "core/ClientDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace arap::client {

namespace {
// An element at 10 mm sits 40 scene pixels from its band origin. The page is shown at this fixed
// scale whatever the screen or printer resolution.
constexpr double kScale = 4.0;     // scene pixels per millimetre
constexpr double kCaption = 6.0;   // mm of the caption strip above each band
constexpr double kGrid = 0.5;      // mm; dragged elements snap to it

// Rounds to the nearest multiple of kGrid. For example, 3.26 mm is 6.52 half-steps, which rounds
// to 7 and gives 3.5 mm; ties go away from zero, as std::round does.
double snap(double v) { return std::round(v / kGrid) * kGrid; }
}  // namespace

// One element on the design page: drawn as it will print (its caption, [field] or {expression}),
// dragged with the mouse inside its band.
class ReportDesignItem : public QGraphicsRectItem {
public:
    // The element is copied into display fields by update, so the item holds no reference into the
    // template. Only the name ties the item back to the template. ItemSendsGeometryChanges is
    // needed for itemChange to receive the position changes it snaps and reports.
    ReportDesignItem(TReportDesigner* designer, ReportBandKind band, const ReportElement& e)
        : m_designer(designer), m_band(band), m_name(e.name) {
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setData(0, e.name);
        setToolTip(e.name);
        update(e);
    }
    const QString& name() const { return m_name; }
    ReportBandKind band() const { return m_band; }

    // Copies what paint needs and places the item at the band origin plus the element's offset in
    // pixels. The rect is at least 1 mm each way, so a zero-height line still has an area to grab,
    // while paint uses the real size. m_moving is raised around setPos so itemChange neither snaps
    // this placement nor reports it back as a user move.
    void update(const ReportElement& e) {
        m_kind = e.kind;
        m_size = e.rect.size();
        m_align = e.align;
        m_bold = e.hasFont && e.font.bold;
        switch (e.kind) {
        case ReportElementKind::Text: m_label = e.text; break;
        case ReportElementKind::Field: m_label = QStringLiteral("[%1.%2]").arg(e.pipeline, e.field); break;
        case ReportElementKind::Expression: m_label = QStringLiteral("{%1}").arg(e.expression); break;
        case ReportElementKind::Image: m_label = QStringLiteral("图片"); break;
        default: m_label.clear();
        }
        setRect(0, 0, std::max(m_size.width(), 1.0) * kScale, std::max(m_size.height(), 1.0) * kScale);
        m_moving = true;
        setPos(m_designer->bandOrigin(m_band) + QPointF(e.rect.x(), e.rect.y()) * kScale);
        m_moving = false;
        QGraphicsRectItem::update();
    }

    // A line runs corner to corner of the element's rect, so a zero-height line is drawn
    // horizontal. A box gets a solid frame. Every other kind gets a dotted outline and its label,
    // in blue unless it is plain text.
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF r(0, 0, m_size.width() * kScale, m_size.height() * kScale);
        p->setPen(QPen(Qt::black, 1));
        if (m_kind == ReportElementKind::Line) {
            p->drawLine(r.topLeft(), r.bottomRight());
        } else if (m_kind == ReportElementKind::Box) {
            p->drawRect(r);
        } else {
            p->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
            p->drawRect(r);
            QFont f = p->font();
            // The pixel size is 70% of the rect height, capped at 14 and never below 8. For
            // example, a 6 mm element is 24 px high, and 16.8 is capped to 14.
            f.setPixelSize(std::max(8, int(std::min(r.height() * 0.7, 14.0))));
            f.setBold(m_bold);
            p->setFont(f);
            p->setPen(m_kind == ReportElementKind::Text ? Qt::black : QColor(0, 0, 160));
            p->drawText(r.adjusted(2, 0, -2, 0), int(m_align), m_label);
        }
        // The selection frame uses rect(), which has the 1 mm minimum, so a flat line still shows
        // a visible dashed box.
        if (isSelected()) {
            p->setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(rect());
        }
    }

protected:
    // While m_moving is set, changes pass through untouched. For a user drag, the proposed
    // position is turned into millimetres from the band origin, snapped, and clamped so the
    // element stays within the printable width and the band height. An element larger than its
    // band is pinned at 0. For example, with a 190 mm width, a 40 mm element proposed at x 160.3
    // snaps to 160.5 and is clamped to 150.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        if (m_moving) return QGraphicsRectItem::itemChange(change, value);
        if (change == ItemPositionChange) {
            // Keep the element inside its band, on the grid.
            const QPointF origin = m_designer->bandOrigin(m_band);
            const ReportBand& band = m_designer->m_tpl.band(m_band);
            const double width = m_designer->m_tpl.paperSize().width() - m_designer->m_tpl.margins.left() -
                                 m_designer->m_tpl.margins.right();
            QPointF mmPos = (value.toPointF() - origin) / kScale;
            mmPos.setX(std::clamp(snap(mmPos.x()), 0.0, std::max(0.0, width - m_size.width())));
            mmPos.setY(std::clamp(snap(mmPos.y()), 0.0, std::max(0.0, band.height - m_size.height())));
            return origin + mmPos * kScale;
        }
        // Reports only the final position, after the snap above has been applied, so the template
        // and the X/Y boxes receive grid values.
        if (change == ItemPositionHasChanged)
            m_designer->elementMoved(m_name, (value.toPointF() - m_designer->bandOrigin(m_band)) / kScale);
        return QGraphicsRectItem::itemChange(change, value);
    }

private:
    TReportDesigner* m_designer;
    ReportBandKind m_band;
    QString m_name;
    ReportElementKind m_kind = ReportElementKind::Text;
    QSizeF m_size;
    QString m_label;
    Qt::Alignment m_align;
    bool m_bold = false;
    // Set only while update positions the item, to tell programmatic placement apart from
    // dragging.
    bool m_moving = false;
};

// The design page: takes fields dropped from the field list, and arrow keys and Delete for the
// selected element.
class ReportPageView : public QGraphicsView {
public:
    // Drops are enabled on the view so fields dragged out of the designer's tree can land on the
    // page.
    ReportPageView(QGraphicsScene* scene, TReportDesigner* designer, QWidget* parent)
        : QGraphicsView(scene, parent), m_designer(designer) {
        setAcceptDrops(true);
    }

protected:
    // Only drags that start in the designer's own field tree are accepted. Any other drag is
    // refused here and in dragMoveEvent, so it never reaches dropEvent.
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->source() == m_designer->tvFields) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (e->source() == m_designer->tvFields) e->acceptProposedAction();
    }
    // The field dropped is whichever tree item is current, not anything carried in the drag's
    // data. The view position is mapped into scene coordinates before the designer works out the
    // band.
    void dropEvent(QDropEvent* e) override {
        if (e->source() != m_designer->tvFields) return;
        e->acceptProposedAction();
        m_designer->dropField(mapToScene(e->position().toPoint()));
    }
    // Arrow keys and Delete go to the designer even when nothing is selected, and the event is
    // accepted so the view does not scroll. Other keys keep the view's default handling.
    void keyPressEvent(QKeyEvent* e) override {
        const int k = e->key();
        if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Delete) {
            m_designer->keyOnPage(k);
            e->accept();
            return;
        }
        QGraphicsView::keyPressEvent(e);
    }

private:
    TReportDesigner* m_designer;
};

// The order of the calls matters. The widgets must exist before fillFields and rebuildScene, and
// rebuildScene records the band origins that the items and the band lookup use. The starting band
// is the master band when the template has one, otherwise the title band. The file name is used in
// the title and for save.
TReportDesigner::TReportDesigner(const ReportTemplate& tpl, const QString& fileName, const ClientDataSet* master,
                                 const ClientDataSet* detail, QWidget* parent)
    : QDialog(parent), m_tpl(tpl), m_fileName(fileName), m_master(master), m_detail(detail) {
    setObjectName(QStringLiteral("TReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(fileName));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    move(100, 50);
    resize(600, 400);
    buildUi();
    fillFields();
    rebuildScene();
    setCurrentBand(m_tpl.band(ReportBandKind::Master).present ? ReportBandKind::Master : ReportBandKind::Title);
    showProperties();
}

// m_updating makes any handler that still runs return at once. m_items is emptied before the items
// it points to are deleted along with the scene.
TReportDesigner::~TReportDesigner() {
    // The page goes first, while the panels its signals would update still exist.
    disconnect(m_scene, nullptr, this, nullptr);
    m_updating = true;
    m_items.clear();
    delete PageView;
    delete m_scene;
}

// Lays out a button bar over a three-way splitter: the band box and field tree, the design and
// preview tabs, and the property form. Each widget gets an object name equal to its member name.
// Buttons are not auto-default, so Enter in an edit box does not press one. Every property signal
// leads to applyProperties, which returns at once while m_updating is set.
void TReportDesigner::buildUi() {
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
    };
    button(btnSave, "btnSave", QStringLiteral("保存"));
    button(btnAddText, "btnAddText", QStringLiteral("添加文字"));
    button(btnAddExpr, "btnAddExpr", QStringLiteral("添加表达式"));
    button(btnAddLine, "btnAddLine", QStringLiteral("添加线条"));
    button(btnAddBox, "btnAddBox", QStringLiteral("添加方框"));
    button(btnDelete, "btnDelete", QStringLiteral("删除"));
    bar->addStretch();
    button(btnClose, "btnClose", QStringLiteral("关闭"));
    root->addLayout(bar);

    auto* split = new QSplitter(this);
    root->addWidget(split, 1);

    // Left: the band to add to and the fields of both pipelines.
    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("带区："), left));
    cbBand = new QComboBox(left);
    cbBand->setObjectName(QStringLiteral("cbBand"));
    // The item data and the index both equal the ReportBandKind value, and currentBand and
    // selectElement rely on that to convert between index and band.
    for (int b = 0; b < kReportBandCount; ++b) cbBand->addItem(reportBandCaption(ReportBandKind(b)), b);
    ll->addWidget(cbBand);
    ll->addWidget(new QLabel(QStringLiteral("字段（双击加入当前带区）："), left));
    tvFields = new QTreeWidget(left);
    tvFields->setObjectName(QStringLiteral("tvFields"));
    tvFields->setHeaderHidden(true);
    tvFields->setDragEnabled(true);
    // The tree is only a drag source; ReportPageView checks that a drag came from this widget.
    tvFields->setDragDropMode(QAbstractItemView::DragOnly);
    ll->addWidget(tvFields, 1);
    btnAddField = new QPushButton(QStringLiteral("加入字段"), left);
    btnAddField->setObjectName(QStringLiteral("btnAddField"));
    btnAddField->setAutoDefault(false);
    ll->addWidget(btnAddField);

    // Middle: the design page and the preview.
    tabs = new QTabWidget(split);
    tabs->setObjectName(QStringLiteral("tabs"));
    m_scene = new QGraphicsScene(this);
    PageView = new ReportPageView(m_scene, this, tabs);
    PageView->setObjectName(QStringLiteral("PageView"));
    PageView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PageView->setBackgroundBrush(QColor(200, 200, 200));
    tabs->addTab(PageView, QStringLiteral("设计"));
    auto* previewPage = new QWidget(tabs);
    auto* pl = new QVBoxLayout(previewPage);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel(QStringLiteral("页："), previewPage));
    spnPage = new QSpinBox(previewPage);
    spnPage->setObjectName(QStringLiteral("spnPage"));
    spnPage->setMinimum(1);
    pageRow->addWidget(spnPage);
    pageRow->addStretch();
    pl->addLayout(pageRow);
    auto* scroll = new QScrollArea(previewPage);
    lblPreview = new QLabel(scroll);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    scroll->setWidget(lblPreview);
    scroll->setWidgetResizable(true);
    pl->addWidget(scroll, 1);
    tabs->addTab(previewPage, QStringLiteral("预览"));

    // Right: the properties of the selection.
    auto* props = new QGroupBox(QStringLiteral("属性"), split);
    auto* form = new QFormLayout(props);
    lblElement = new QLabel(props);
    lblElement->setObjectName(QStringLiteral("lblElement"));
    form->addRow(QStringLiteral("元素："), lblElement);
    auto spin = [&](QDoubleSpinBox*& s, const char* name, const QString& caption) {
        s = new QDoubleSpinBox(props);
        s->setObjectName(QLatin1String(name));
        // Positions and sizes are limited to 0 to 2000 mm, and the single step equals the 0.5 mm
        // snap grid.
        s->setRange(0, 2000);
        s->setDecimals(2);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        form->addRow(caption, s);
    };
    spin(spnX, "spnX", QStringLiteral("左："));
    spin(spnY, "spnY", QStringLiteral("上："));
    spin(spnW, "spnW", QStringLiteral("宽："));
    spin(spnH, "spnH", QStringLiteral("高："));
    edtContent = new QLineEdit(props);
    edtContent->setObjectName(QStringLiteral("edtContent"));
    form->addRow(QStringLiteral("内容："), edtContent);
    cbPipeline = new QComboBox(props);
    cbPipeline->setObjectName(QStringLiteral("cbPipeline"));
    cbPipeline->addItems({kMasterPipeline, kDetailPipeline});
    form->addRow(QStringLiteral("数据管道："), cbPipeline);
    edtFormat = new QLineEdit(props);
    edtFormat->setObjectName(QStringLiteral("edtFormat"));
    edtFormat->setPlaceholderText(QStringLiteral("0.00 / yyyy-MM-dd"));
    form->addRow(QStringLiteral("显示格式："), edtFormat);
    edtFont = new QLineEdit(props);
    edtFont->setObjectName(QStringLiteral("edtFont"));
    form->addRow(QStringLiteral("字体："), edtFont);
    spnFontSize = new QDoubleSpinBox(props);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    spnFontSize->setRange(4, 72);
    spnFontSize->setDecimals(1);
    form->addRow(QStringLiteral("字号："), spnFontSize);
    chkBold = new QCheckBox(QStringLiteral("粗体"), props);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    form->addRow(QString(), chkBold);
    cbAlign = new QComboBox(props);
    cbAlign->setObjectName(QStringLiteral("cbAlign"));
    // The item data holds horizontal alignment flags only; showProperties finds the entry with
    // findData, and applyProperties adds the element's vertical flags back.
    cbAlign->addItem(QStringLiteral("左对齐"), int(Qt::AlignLeft));
    cbAlign->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter));
    cbAlign->addItem(QStringLiteral("右对齐"), int(Qt::AlignRight));
    form->addRow(QStringLiteral("对齐："), cbAlign);
    chkBorder = new QCheckBox(QStringLiteral("边框"), props);
    chkBorder->setObjectName(QStringLiteral("chkBorder"));
    form->addRow(QString(), chkBorder);
    // The band height uses the same millimetre spin box, but it goes to applyBandHeight instead of
    // applyProperties.
    spin(spnBandHeight, "spnBandHeight", QStringLiteral("带区高度："));
    lblError = new QLabel(props);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->setStyleSheet(QStringLiteral("color: red"));
    form->addRow(lblError);
    // Only the middle pane, the design and preview tabs, grows when the dialog is resized.
    split->setStretchFactor(1, 1);

    connect(btnSave, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    // Close goes through reject, which asks about unsaved changes before the dialog closes.
    connect(btnClose, &QPushButton::clicked, this, &TReportDesigner::reject);
    connect(btnAddText, &QPushButton::clicked, this, [this] { addElement(ReportElementKind::Text); });
    connect(btnAddExpr, &QPushButton::clicked, this, [this] { addElement(ReportElementKind::Expression); });
    connect(btnAddLine, &QPushButton::clicked, this, [this] { addElement(ReportElementKind::Line); });
    connect(btnAddBox, &QPushButton::clicked, this, [this] { addElement(ReportElementKind::Box); });
    connect(btnDelete, &QPushButton::clicked, this, &TReportDesigner::deleteSelected);
    // Only second-level items are fields; a top-level item is a pipeline name. The parent's text
    // therefore supplies the pipeline, and clicking a top-level item adds nothing.
    auto addCurrentField = [this] {
        QTreeWidgetItem* item = tvFields->currentItem();
        if (item && item->parent()) addField(item->parent()->text(0), item->text(0));
    };
    connect(btnAddField, &QPushButton::clicked, this, addCurrentField);
    connect(tvFields, &QTreeWidget::itemDoubleClicked, this, addCurrentField);
    // Choosing another band refreshes the panel, which shows that band's height and, unless the
    // selected element lies in that band, disables the element fields.
    connect(cbBand, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_updating) showProperties();
    });
    for (QDoubleSpinBox* s : {spnX, spnY, spnW, spnH, spnFontSize})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TReportDesigner::applyProperties);
    connect(spnBandHeight, &QDoubleSpinBox::valueChanged, this, &TReportDesigner::applyBandHeight);
    // Line edits apply on editingFinished rather than on every keystroke, so a half-typed
    // expression is not compiled and rejected.
    for (QLineEdit* e : {edtContent, edtFormat, edtFont})
        connect(e, &QLineEdit::editingFinished, this, &TReportDesigner::applyProperties);
    for (QComboBox* c : {cbPipeline, cbAlign})
        connect(c, &QComboBox::currentIndexChanged, this, &TReportDesigner::applyProperties);
    for (QCheckBox* c : {chkBold, chkBorder}) connect(c, &QCheckBox::toggled, this, &TReportDesigner::applyProperties);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &TReportDesigner::sceneSelectionChanged);
    // Switching tabs or pages re-renders, but refreshPreview returns at once unless the preview
    // tab is showing.
    connect(tabs, &QTabWidget::currentChanged, this, &TReportDesigner::refreshPreview);
    connect(spnPage, &QSpinBox::valueChanged, this, &TReportDesigner::refreshPreview);
}

// Builds two top-level items, master and detail, each listing the field names of its data set. A
// null data set leaves its pipeline with no children, so nothing can be added from it.
void TReportDesigner::fillFields() {
    tvFields->clear();
    const std::pair<QString, const ClientDataSet*> pipes[] = {{kMasterPipeline, m_master}, {kDetailPipeline, m_detail}};
    for (const auto& [name, ds] : pipes) {
        auto* top = new QTreeWidgetItem(tvFields, {name});
        if (ds)
            for (const QString& f : ds->fieldNames()) new QTreeWidgetItem(top, {f});
        top->setExpanded(true);
    }
}

// Returns the origin recorded by the last rebuildScene; bands that are not present have one as
// well.
QPointF TReportDesigner::bandOrigin(ReportBandKind band) const { return m_origins[int(band)]; }

// Deletes and recreates every scene item from m_tpl, stacking the present bands from top to
// bottom: a kCaption strip, then the band area, both at z -1 behind the elements. Origins are
// recorded for absent bands too, at the current y plus a caption. For example, with the title at
// 20 mm and the master at 30 mm, the title origin is y 6 mm (24 px), the master caption starts at
// 26 mm, and the master origin is at 32 mm (128 px).
void TReportDesigner::rebuildScene() {
    // The selection is kept by name because scene->clear deletes the items it points to. It is
    // restored after the rebuild if that name still exists.
    const QString keep = m_selected;
    m_updating = true;
    m_items.clear();
    m_scene->clear();
    const double width = m_tpl.paperSize().width() - m_tpl.margins.left() - m_tpl.margins.right();
    double y = 0;
    for (int b = 0; b < kReportBandCount; ++b) {
        const ReportBand& band = m_tpl.bands[size_t(b)];
        m_origins[b] = QPointF(0, (y + kCaption) * kScale);
        if (!band.present) continue;
        auto* caption = m_scene->addRect(0, y * kScale, width * kScale, kCaption * kScale, QPen(Qt::gray),
                                         QColor(225, 230, 240));
        auto* text = m_scene->addSimpleText(QStringLiteral("%1  %2 mm").arg(reportBandCaption(ReportBandKind(b)))
                                                .arg(band.height));
        text->setPos(4, y * kScale + 2);
        caption->setZValue(-1);
        y += kCaption;
        m_scene->addRect(0, y * kScale, width * kScale, band.height * kScale, QPen(Qt::lightGray, 0, Qt::DashLine),
                         Qt::white)
            ->setZValue(-1);
        for (const ReportElement& e : band.elements) {
            auto* item = new ReportDesignItem(this, ReportBandKind(b), e);
            m_scene->addItem(item);
            m_items.insert(e.name, item);
        }
        y += band.height;
    }
    // Leaves 10 px of grey around the page so the edges of the bands stay visible.
    m_scene->setSceneRect(-10, -10, width * kScale + 20, y * kScale + 20);
    m_updating = false;
    m_selected.clear();
    if (!keep.isEmpty()) selectElement(keep);
}

// Returns false and changes nothing when no item has that name. Otherwise it deselects the others
// under m_updating, so sceneSelectionChanged ignores the churn, and moves the band box to the
// element's band. Only then does it fill the panel, so that the element is in the current band and
// its fields are enabled.
bool TReportDesigner::selectElement(const QString& name) {
    ReportDesignItem* item = m_items.value(name);
    if (!item) return false;
    m_selected = name;
    m_updating = true;
    for (QGraphicsItem* other : m_scene->selectedItems())
        if (other != item) other->setSelected(false);
    if (!item->isSelected()) item->setSelected(true);
    cbBand->setCurrentIndex(int(item->band()));
    m_updating = false;
    showProperties();
    return true;
}

// Follows selections the user makes in the scene. An empty selection clears the panel, and with
// several selected items only the first counts. Band backgrounds and captions are not design items
// and are ignored by the cast.
void TReportDesigner::sceneSelectionChanged() {
    if (m_updating) return;
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.isEmpty()) {
        m_selected.clear();
        showProperties();
    } else if (auto* item = dynamic_cast<ReportDesignItem*>(selected.first())) {
        if (item->name() != m_selected) selectElement(item->name());
    }
}

// The band is picked by y alone, from the top of its caption strip to the end of its area; a drop
// outside every present band is ignored. The field is added at addField's default place and then
// moved by the offset to the drop point. The minus 2 cancels addField's 2 mm left offset: a drop
// at x 80 px is 20 mm, the element moves by 18, and its left edge lands at 20 mm.
void TReportDesigner::dropField(const QPointF& scenePos) {
    QTreeWidgetItem* item = tvFields->currentItem();
    if (!item || !item->parent()) return;
    // The band under the drop point takes the field, at that point.
    int band = -1;
    for (int b = 0; b < kReportBandCount; ++b) {
        const ReportBand& rb = m_tpl.bands[size_t(b)];
        if (!rb.present) continue;
        const double top = m_origins[b].y();
        if (scenePos.y() >= top - kCaption * kScale && scenePos.y() < top + rb.height * kScale) band = b;
    }
    if (band < 0) return;
    setCurrentBand(ReportBandKind(band));
    const QString name = addField(item->parent()->text(0), item->text(0));
    const QPointF at = (scenePos - m_origins[band]) / kScale;
    // A drop on the caption strip gives a negative y, which is raised to 0. moveSelected then
    // passes through itemChange, so the final place is also clamped to the band.
    moveSelected(snap(at.x()) - 2, snap(std::max(0.0, at.y())));
    (void)name;
}

// Each press moves the selection by one grid step of 0.5 mm. The move goes through itemChange, so
// the element cannot leave its band.
void TReportDesigner::keyOnPage(int key) {
    switch (key) {
    case Qt::Key_Left: moveSelected(-kGrid, 0); break;
    case Qt::Key_Right: moveSelected(kGrid, 0); break;
    case Qt::Key_Up: moveSelected(0, -kGrid); break;
    case Qt::Key_Down: moveSelected(0, kGrid); break;
    case Qt::Key_Delete: deleteSelected(); break;
    default: break;
    }
}

void TReportDesigner::setCurrentBand(ReportBandKind band) { cbBand->setCurrentIndex(int(band)); }

// An index of -1, when the box has no current item, is treated as band 0.
ReportBandKind TReportDesigner::currentBand() const { return ReportBandKind(std::max(0, cbBand->currentIndex())); }

// Fills the panel from the selected element under m_updating, so the setValue calls do not feed
// back into applyProperties. When the band box shows a band other than the element's, only that
// band's height is shown and the element fields are disabled. An edit to the height then applies
// to the band chosen in the box.
void TReportDesigner::showProperties() {
    m_updating = true;
    ReportBandKind bandKind;
    ReportElement* e = m_selected.isEmpty() ? nullptr : m_tpl.findElement(m_selected, &bandKind);
    if (e && bandKind != currentBand()) e = nullptr;  // another band chosen: its height is shown
    const ReportBand& band = m_tpl.band(currentBand());
    spnBandHeight->setValue(band.height);
    for (QWidget* w : std::initializer_list<QWidget*>{spnX, spnY, spnW, spnH, edtContent, cbPipeline, edtFormat, edtFont,
                                                      spnFontSize, chkBold, cbAlign, chkBorder})
        w->setEnabled(e != nullptr);
    lblError->clear();
    if (e) {
        lblElement->setText(QStringLiteral("%1 (%2)").arg(e->name, e->kindName()));
        spnX->setValue(e->rect.x());
        spnY->setValue(e->rect.y());
        spnW->setValue(e->rect.width());
        spnH->setValue(e->rect.height());
        edtContent->setText(e->kind == ReportElementKind::Field        ? e->field
                            : e->kind == ReportElementKind::Expression ? e->expression
                                                                       : e->text);
        // Field elements without a pipeline are shown as the master pipeline, which matches what
        // compileElement stores.
        cbPipeline->setCurrentText(e->pipeline.isEmpty() ? kMasterPipeline : e->pipeline);
        edtFormat->setText(e->format);
        // Elements without their own font show the template font, so the panel always has values
        // to display.
        const ReportFont& f = e->hasFont ? e->font : m_tpl.font;
        edtFont->setText(f.family);
        spnFontSize->setValue(f.size);
        chkBold->setChecked(f.bold);
        // Only the horizontal bits are looked up, since the combo box holds no vertical flags.
        cbAlign->setCurrentIndex(cbAlign->findData(int(e->align & Qt::AlignHorizontal_Mask)));
        chkBorder->setChecked(e->borders != 0);
    } else {
        lblElement->setText(m_selected.isEmpty() ? QStringLiteral("（未选中）") : QString());
    }
    m_updating = false;
}

// Builds a changed copy from every field in the panel and writes it back only when compileElement
// accepts it. A bad expression or an empty field name therefore stays out of the template, and its
// message is shown in red. The content goes into the field, expression or text according to the
// element's kind. The pipeline box is read only for field elements.
void TReportDesigner::applyProperties() {
    if (m_updating || m_selected.isEmpty()) return;
    ReportElement* e = m_tpl.findElement(m_selected);
    if (!e) return;
    ReportElement changed = *e;
    changed.rect = QRectF(spnX->value(), spnY->value(), spnW->value(), spnH->value());
    const QString content = edtContent->text();
    if (changed.kind == ReportElementKind::Field) {
        changed.field = content.trimmed();
        changed.pipeline = cbPipeline->currentText();
    } else if (changed.kind == ReportElementKind::Expression) {
        changed.expression = content;
    } else {
        changed.text = content;
    }
    changed.format = edtFormat->text().trimmed();
    // A font of the element's own is stored only once it differs from the template font. From then
    // on the element keeps its own font, even if it is set back to equal the template font.
    ReportFont font = changed.hasFont ? changed.font : m_tpl.font;
    font.family = edtFont->text().trimmed();
    font.size = spnFontSize->value();
    font.bold = chkBold->isChecked();
    if (changed.hasFont || !(font == m_tpl.font)) {
        changed.hasFont = true;
        changed.font = font;
    }
    // The vertical bits of the old alignment are kept, because the panel edits only the horizontal
    // ones.
    changed.align = Qt::Alignment(cbAlign->currentData().toInt()) | (changed.align & Qt::AlignVertical_Mask);
    // Individual border sides survive unless the checkbox disagrees with them, in which case the
    // borders become all four sides or none.
    if (chkBorder->isChecked() != (changed.borders != 0)) changed.borders = chkBorder->isChecked() ? BorderAll : 0;
    try {
        m_tpl.compileElement(changed);
    } catch (const ReportError& err) {
        lblError->setText(err.message());
        return;
    }
    lblError->clear();
    *e = changed;
    if (ReportDesignItem* item = m_items.value(m_selected)) item->update(*e);
    markModified();
}

// Setting a height also makes the band present, so it appears on the page. The whole scene is
// rebuilt because every band below it moves down or up.
void TReportDesigner::applyBandHeight() {
    if (m_updating) return;
    ReportBand& band = m_tpl.band(currentBand());
    band.height = spnBandHeight->value();
    band.present = true;
    rebuildScene();
    markModified();
}

// Writes a dragged position straight into the template. The X/Y boxes are updated under m_updating
// so their signals do not apply the whole panel again.
void TReportDesigner::elementMoved(const QString& name, const QPointF& mmPos) {
    ReportElement* e = m_tpl.findElement(name);
    if (!e) return;
    e->rect.moveTopLeft(mmPos);
    if (name == m_selected) {
        m_updating = true;
        spnX->setValue(mmPos.x());
        spnY->setValue(mmPos.y());
        m_updating = false;
    }
    markModified();
}

// Moves through setPos, so itemChange snaps, clamps and reports the move just as a drag does.
// Nothing happens when there is no selection.
void TReportDesigner::moveSelected(double dxMm, double dyMm) {
    ReportDesignItem* item = m_items.value(m_selected);
    if (item) item->setPos(item->pos() + QPointF(dxMm, dyMm) * kScale);
}

// Counts up from 1 until the name is used in no band. For example, with base "Amount" and Amount1
// taken, the result is Amount2.
QString TReportDesigner::uniqueName(const QString& base) const {
    QString name;
    int n = 0;
    do name = base + QString::number(++n);
    while (const_cast<ReportTemplate&>(m_tpl).findElement(name));
    return name;
}

// Any pipeline other than the detail one, in any letter case, becomes master. The new element is
// 40 by 6 mm at 2 mm from the band's left edge. An absent current band is made present with a
// height of 8 mm. The band is set again after rebuildScene, and selectElement also moves the band
// box to the element.
QString TReportDesigner::addField(const QString& pipeline, const QString& field) {
    ReportElement e;
    e.kind = ReportElementKind::Field;
    e.pipeline = pipeline.compare(kDetailPipeline, Qt::CaseInsensitive) == 0 ? kDetailPipeline : kMasterPipeline;
    e.field = field;
    e.name = uniqueName(field);
    e.rect = QRectF(2, 0, 40, 6);
    ReportBand& band = m_tpl.band(currentBand());
    if (!band.present) {
        band.present = true;
        band.height = 8;
    }
    band.elements.append(e);
    const ReportBandKind kind = currentBand();
    rebuildScene();
    setCurrentBand(kind);
    selectElement(e.name);
    markModified();
    return e.name;
}

// Lines get zero height and are drawn horizontal. An expression element starts with a default
// expression that uses page(), and it is compiled at once so the preview has a parsed tree to
// evaluate.
QString TReportDesigner::addElement(ReportElementKind kind) {
    ReportElement e;
    e.kind = kind;
    e.name = uniqueName(e.kindName());
    e.rect = QRectF(2, 0, 40, kind == ReportElementKind::Line ? 0 : 6);
    if (kind == ReportElementKind::Text) e.text = QStringLiteral("文字");
    if (kind == ReportElementKind::Expression) {
        e.expression = QStringLiteral("'第' + page() + '页'");
        m_tpl.compileElement(e);
    }
    const ReportBandKind bandKind = currentBand();
    ReportBand& band = m_tpl.band(bandKind);
    if (!band.present) {
        band.present = true;
        band.height = 8;
    }
    band.elements.append(e);
    rebuildScene();
    setCurrentBand(bandKind);
    selectElement(e.name);
    markModified();
    return e.name;
}

// Removes every element with the selected name from every band. The i-- keeps the index on the
// element that moved into the removed slot.
void TReportDesigner::deleteSelected() {
    if (m_selected.isEmpty()) return;
    for (ReportBand& band : m_tpl.bands)
        for (int i = 0; i < band.elements.size(); ++i)
            if (band.elements[i].name == m_selected) band.elements.remove(i--);
    m_selected.clear();
    rebuildScene();
    showProperties();
    markModified();
}

// Clears the modified flag and the asterisk in the title only when the template was written. After
// a failure the user has already been told and the dialog stays dirty.
bool TReportDesigner::save() {
    try {
        m_tpl.save(m_fileName);
    } catch (const ReportError& e) {
        ui().messageBox(this, e.message(), QStringLiteral("错误"), MsgIcon::Error, MbOk);
        return false;
    }
    m_modified = false;
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(m_fileName));
    return true;
}

// A new engine is built for each call, so the image reflects the template's current state. The
// page is zero-based and drawn at 96 dpi.
QImage TReportDesigner::previewImage(int page) {
    ReportEngine engine(m_tpl, m_master, m_detail);
    return engine.renderPage(page, 96);
}

// Does nothing unless the preview tab, at index 1, is current. A fresh engine lays out the current
// template each time. The maximum is set with signals blocked because lowering it can change the
// value and would re-enter this method. The spin box counts from 1 and renderPage from 0.
void TReportDesigner::refreshPreview() {
    if (tabs->currentIndex() != 1) return;
    ReportEngine engine(m_tpl, m_master, m_detail);
    const int pages = engine.pageCount();
    spnPage->blockSignals(true);
    spnPage->setMaximum(std::max(1, pages));
    spnPage->blockSignals(false);
    lblPreview->setPixmap(QPixmap::fromImage(engine.renderPage(spnPage->value() - 1, 96)));
}

// Every edit goes through here, so the preview follows the template while its tab is open.
void TReportDesigner::markModified() {
    m_modified = true;
    setWindowTitle(QStringLiteral("报表设计 - %1 *").arg(m_fileName));
    refreshPreview();
}

// Both Escape and the Close button arrive here. Cancel keeps the dialog open, Yes closes it only
// if the save succeeds, and No closes it and discards the changes.
void TReportDesigner::reject() {
    if (m_modified) {
        const int answer = ui().messageBox(this, QStringLiteral("报表格式已修改，是否保存？"), QStringLiteral("询问"),
                                           MsgIcon::Question, MbYes | MbNo | MbCancel);
        if (answer == MbCancel) return;
        if (answer == MbYes && !save()) return;
    }
    QDialog::reject();
}

}  // namespace arap::client
