/*
 * Implements the general lookup dialog. PrepareReference builds a reference's statement from the
 * ref_column, pub_tableinfo and ref_columnDetail tables and opens it into a target dataset with
 * titles, widths and visibility applied. A Setup call copies a dataset into m_work, shows it
 * through a read-only DatasetModel, and can build a type tree that filters it by code. While the
 * dialog is open it installs a locate filter callback on m_work and its own application exception
 * handler, and it restores both on hide. Grid and dataset are kept in step in both directions,
 * with m_syncing stopping echoes. Callers read Confirmed, Cancelled and SelectedValue after it
 * closes.
 */
#include "client/dialogs/Uni_GGCZ.h"

#include "client/common/Help.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "core/DatasetModel.h"
#include "core/HostString.h"
#include "core/SqlText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace arap::client {

namespace {

// Because this flag is global, the last Setup call decides the mode for every dialog instance,
// including what SelectedValue returns.
bool g_multiSelect = false;  // one mode for every lookup of the process, read by SelectedValue

// Example: key "C01" gives " and (pk_corp='C01')", assuming sqlQuote adds the quotes, ready to
// append after a "where (1=1)".
QString corpCondition(const QString& key) { return QStringLiteral(" and (pk_corp=") + sqlQuote(key) + QLatin1Char(')'); }

// The head office is used only for a chain company whose head key is set.
bool headOfficeApplies() { return loginContext().IsChainCorp && !sysInfo().HeadCorpKey.isEmpty(); }

// Whether the source table has a pk_corp column; a "db..table" name asks that database's catalogue.
bool HasCorpColumn(const QString& table) {
    // Example: "system_tav..sys_company" gives the prefix "system_tav.." and the name
    // "sys_company". A plain name keeps an empty prefix and asks the current database.
    QString prefix;
    QString name = table;
    const int p = table.indexOf(QLatin1String(".."));
    if (p >= 0) {
        prefix = table.left(p) + QLatin1String("..");
        name = table.mid(p + 2);
    }
    const QString sql = QStringLiteral("select a.name from ") + prefix + QStringLiteral("syscolumns a,") + prefix +
                        QStringLiteral("sysobjects b where a.id=b.id and b.xtype='U' and a.name='pk_corp' and b.name=") +
                        sqlQuote(name);
    // A row comes back only when a user table of that name has a column named pk_corp.
    return OpenSQLHasRows(*DMMain()->CDS_Temp, sql);
}

// The company whose rows a ready-made statement of the table shows; empty: no company condition.
QString readyMadeCorp(const QString& table) {
    const QString t = table.trimmed().toLower();
    const SystemInfomation& si = sysInfo();
    const bool head = headOfficeApplies();
    // Partner, item and item-type rows come from the head office when it applies. Departments and
    // employees also do, unless the LocalDept or LocalEmp setting keeps them local.
    if (t == QLatin1String("bd_vendorclient") || t == QLatin1String("bd_item") || t == QLatin1String("bd_itemtype"))
        return head ? si.HeadCorpKey : si.CorpKey;
    if (t == QLatin1String("bd_dept") || t == QLatin1String("bd_depttype"))
        return head && !si.LocalDept ? si.HeadCorpKey : si.CorpKey;
    if (t == QLatin1String("bd_employee") || t == QLatin1String("bd_employeetype"))
        return head && !si.LocalEmp ? si.HeadCorpKey : si.CorpKey;
    // Other tables, warehouses among them, get no company condition from here.
    return QString();
}

// The company condition of a statement built from the column definitions.
QString builtCorpCondition(const QString& table) {
    const QString t = table.trimmed().toLower();
    const SystemInfomation& si = sysInfo();
    static const QStringList shared = {
        QStringLiteral("bd_billtype"),   QStringLiteral("bd_vctype"),   QStringLiteral("bd_vendorclient"),
        QStringLiteral("bd_itemtype"),   QStringLiteral("bd_item"),     QStringLiteral("bd_constype"),
        QStringLiteral("bd_cons"),       QStringLiteral("system_tav..sys_company"),
        QStringLiteral("bd_depttype"),   QStringLiteral("bd_dept"),     QStringLiteral("bd_employeetype"),
        QStringLiteral("bd_employee")};
    // A table without a pk_corp column never gets a company condition, whatever list it is in.
    if (!HasCorpColumn(table.trimmed())) return QString();
    // Tables outside the shared list are limited to the logged-in company.
    if (!shared.contains(t)) return corpCondition(si.CorpKey);
    if (t == QLatin1String("bd_vctype") || t == QLatin1String("bd_itemtype") || t == QLatin1String("bd_vendorclient") ||
        t == QLatin1String("bd_item")) {
        if (!loginContext().IsChainCorp) return corpCondition(si.CorpKey);
        // A chain company with no head key gets no condition, so these four tables show every
        // company's rows.
        return si.HeadCorpKey.isEmpty() ? QString() : corpCondition(si.HeadCorpKey);
    }
    if (t == QLatin1String("bd_constype") || t == QLatin1String("bd_cons"))
        return corpCondition(headOfficeApplies() ? si.HeadCorpKey : si.CorpKey);
    // The remaining shared tables fall back to the ready-made rule. Billing types and the company
    // table get an empty key there and so no condition.
    const QString key = readyMadeCorp(t);
    return key.isEmpty() ? QString() : corpCondition(key);
}

// Bytes of a title in the host's code page (a Chinese character takes two).
int titleBytes(const QString& title) { return int(arap::host::toGbk(title).size()); }

}  // namespace

// Builds the widgets and wires the grid and dataset together. The model starts with no dataset
// until a Setup call gives it m_work.
Tfrm_GGCZ::Tfrm_GGCZ(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_GGCZ"));
    resize(640, 460);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1Layout = new QHBoxLayout(Panel1);
    Panel1Layout->setContentsMargins(4, 4, 4, 4);
    btnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), Panel1);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnExit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出"), Panel1);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnSelectAll = new QPushButton(QStringLiteral("全选"), Panel1);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnInvert = new QPushButton(QStringLiteral("反选"), Panel1);
    btnInvert->setObjectName(QStringLiteral("btnInvert"));
    for (QPushButton* b : {btnOK, btnExit, btnSelectAll, btnInvert}) {
        b->setAutoDefault(false);
        // The buttons take no focus, so the locate edit keeps the keyboard and Return reaches the
        // event filter instead of a default button.
        b->setFocusPolicy(Qt::NoFocus);
        Panel1Layout->addWidget(b);
    }
    // Select-all and invert appear only in multi-select mode, as set in setupCommon.
    btnSelectAll->hide();
    btnInvert->hide();
    Panel1Layout->addStretch(1);
    main->addWidget(Panel1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    PanelTree = new QFrame(Splitter1);
    PanelTree->setObjectName(QStringLiteral("PanelTree"));
    auto* treeLayout = new QVBoxLayout(PanelTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeWidget(PanelTree);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeLayout->addWidget(TreeView1);
    DBGridEh1 = new QTableView(Splitter1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setSortingEnabled(true);
    DBGridEh1->setAlternatingRowColors(true);
    {
        QPalette pal = DBGridEh1->palette();
        pal.setColor(QPalette::AlternateBase, QColor(255, 251, 240));  // cream
        DBGridEh1->setPalette(pal);
    }
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->horizontalHeader()->setFixedHeight(qMax(16, DBGridEh1->fontMetrics().height() + 4));
    DBGridEh1->horizontalHeader()->setSortIndicatorShown(false);
    Splitter1->addWidget(PanelTree);
    Splitter1->addWidget(DBGridEh1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({160, 480});
    // The tree panel stays hidden unless SetupWithTree shows it.
    PanelTree->hide();
    main->addWidget(Splitter1, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(4, 4, 4, 4);
    Label1 = new QLabel(QStringLiteral("定位内容(F2)："), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    CheckBox1 = new QCheckBox(QStringLiteral("不区分大小写"), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    CheckBox1->setFocusPolicy(Qt::NoFocus);
    ComboBox2 = new QComboBox(Panel2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("前端匹配"), QStringLiteral("后端匹配"), QStringLiteral("模糊匹配")});
    // The match mode combo is indexed by the Match constants: start, end, contains.
    ComboBox2->setCurrentIndex(MatchContains);
    Label2 = new QLabel(QStringLiteral("定位参照(F11,F12)："), Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    ComboBox1 = new QComboBox(Panel2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumContentsLength(8);
    bottom->addWidget(Label1);
    bottom->addWidget(Edit1, 1);
    bottom->addWidget(CheckBox1);
    bottom->addWidget(ComboBox2);
    bottom->addStretch(0);
    // The locate-column list stays at the right edge when the dialog is resized.
    bottom->addWidget(Label2, 0, Qt::AlignRight);
    bottom->addWidget(ComboBox1, 0, Qt::AlignRight);
    main->addWidget(Panel2);

    m_model = new DatasetModel(nullptr, this);
    m_model->setReadOnly(true);
    DBGridEh1->setModel(m_model);
    // A reset renumbers columns and rows, so widths, the current row and the selection are all put
    // back from the dataset.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        syncViewFromCursor();
        syncViewSelection();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        syncViewFromCursor();
        syncViewSelection();
    });
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A row change made by the code itself (m_syncing) is ignored. Otherwise the
                // user's row becomes the dataset cursor.
                if (m_syncing || !m_work || !current.isValid()) return;
                guarded([&] { m_work->setRow(current.row()); });
            });
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (m_syncing || !m_work || !g_multiSelect) return;
                // The grid's selection goes into the dataset's selection list, in the order chosen.
                m_syncing = true;
                guarded([&] {
                    for (const QItemSelectionRange& r : deselected)
                        for (int row = r.top(); row <= r.bottom(); ++row)
                            if (m_work->isRowSelected(row)) m_work->setRowSelected(row, false);
                    for (const QItemSelectionRange& r : selected)
                        for (int row = r.top(); row <= r.bottom(); ++row)
                            if (!m_work->isRowSelected(row)) m_work->setRowSelected(row, true);
                });
                m_syncing = false;
            });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGridEh1DblClick(); }); });

    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnExit, &QPushButton::clicked, this, [this] { guarded([this] { btnExitClick(); }); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { guarded([this] { btnSelectAllClick(); }); });
    connect(btnInvert, &QPushButton::clicked, this, [this] { guarded([this] { btnInvertClick(); }); });
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { guarded([&] { TreeView1Click(item); }); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    // Choosing a locate column or match mode, or toggling case, runs the filter again with the
    // current text.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { reapplyLocate(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { reapplyLocate(); });
}

Tfrm_GGCZ::~Tfrm_GGCZ() {
    // If the dialog is destroyed while still open, the previous exception handler is restored. The
    // model is detached before m_work, its child, goes away.
    if (m_handlerInstalled) setApplicationExceptionHandler(m_savedHandler);
    m_model->setDataSet(nullptr);
}

bool Tfrm_GGCZ::multiSelectMode() { return g_multiSelect; }

QString Tfrm_GGCZ::settingsFilePath() {
    return QDir(hostProgramFolder()).filePath(QStringLiteral("file/ClientSys.ini"));
}

// Reads the host's ini file with case-insensitive section and key names, and returns the default
// when the file cannot be opened or the key is absent.
QString Tfrm_GGCZ::readSetting(const QString& section, const QString& key, const QString& defaultValue) {
    QString path = settingsFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return defaultValue;
    // The host writes the file in its code page (GBK); the settings reader takes UTF-8, so a file
    // that is not UTF-8 is read through a converted copy.
    const QByteArray raw = file.readAll();
    file.close();
    QTemporaryDir converted;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoding is only a probe for errors. Valid UTF-8 is read from the original path.
    const QString probe = utf8.decode(raw);
    // If the temporary folder cannot be made, the raw file is read as it is.
    if (utf8.hasError() && converted.isValid()) {
        path = converted.filePath(QStringLiteral("ClientSys.ini"));
        QFile copy(path);
        if (!copy.open(QIODevice::WriteOnly)) return defaultValue;
        // The copy is written when it closes at the end of this block, before QSettings opens it.
        copy.write(arap::host::fromGbk(raw).toUtf8());
    }
    QSettings ini(path, QSettings::IniFormat);
    for (const QString& group : ini.childGroups()) {
        if (group.compare(section, Qt::CaseInsensitive) != 0) continue;
        ini.beginGroup(group);
        for (const QString& k : ini.childKeys()) {
            if (k.compare(key, Qt::CaseInsensitive) != 0) continue;
            const QVariant v = ini.value(k);
            // An unquoted value with commas comes back as a list: put it back together.
            return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
        }
        ini.endGroup();
    }
    return defaultValue;
}

// ---- PrepareReference ---------------------------------------------------------------------

bool Tfrm_GGCZ::PrepareReference(const QString& refNameIn, ClientDataSet* target, const QStringList* filterList) {
    try {
        TDMMain* dm = DMMain();
        if (!dm) return false;
        if (!target) target = dm->CDS_Public;
        // The "(O)" warehouse name is handled as the plain warehouse reference. refNameIn is still
        // kept for matching caller filters.
        const QString refName = refNameIn == QStringLiteral("仓库档案(O)") ? QStringLiteral("仓库档案") : refNameIn;
        m_refName = refName;
        const SystemInfomation& si = sysInfo();

        dm->CDS_Public->setFilter(QString());
        ClientDataSet refs;
        OpenSQL(refs, QStringLiteral("select * from ref_column where refname=") + sqlQuote(refName));
        // An unknown reference name, meaning no row in ref_column, leaves the target untouched and
        // answers false.
        if (refs.isEmpty()) return false;
        const QString refTable = refs.asString(QStringLiteral("RefTable")).trimmed();

        ClientDataSet info;
        OpenSQL(info, QStringLiteral("select * from pub_tableinfo where TableName=") + sqlQuote(refTable));
        // pub_tableinfo may hold a ready-made statement for the table. When it does, the column
        // definitions are not used to build the select.
        QString sql = info.isEmpty() ? QString() : info.asString(QStringLiteral("tsql")).trimmed();
        if (refName == QStringLiteral("项目档案"))
            sql = QStringLiteral("select z.* from (select  a.pk_corp,a.pkcons,a.consmnecode,a.conscode,a.consname,c.unitcode,"
                                 "c.unitname  from bd_cons a left join bd_unit c on a.unitcode=c.unitcode and "
                                 "a.pk_corp=c.pk_corp) z where (1=1)") +
                  corpCondition(si.CorpKey);

        // The caller's condition: the first entry of this reference; warehouses keep to the company.
        QString callerCondition;
        bool found = false;
        if (filterList) {
            // Entries have the form "reference^condition". Example: "仓库档案^whscode like 'A%'" adds
            // " and (whscode like 'A%')". Entries without '^' or for another reference are
            // skipped, and only the first match counts.
            for (const QString& entry : *filterList) {
                const int p = entry.indexOf(QLatin1Char('^'));
                if (p < 0) continue;
                const QString name = entry.left(p);
                if (name != refName && name != refNameIn) continue;
                callerCondition = QStringLiteral(" and (") + entry.mid(p + 1) + QLatin1Char(')');
                found = true;
                break;
            }
        }
        // Without a caller entry, warehouses are limited to the logged-in company. When a filter
        // list was passed, sealed warehouses are also excluded.
        if (!found && refName == QStringLiteral("仓库档案"))
            callerCondition = (filterList ? QStringLiteral(" and sealflag='N' and pk_corp=")
                                          : QStringLiteral(" and pk_corp=")) +
                              sqlQuote(si.CorpKey);

        const QString detailSql = QStringLiteral("select * from ref_columnDetail where RefName=") + sqlQuote(refName) +
                                  QStringLiteral(" and ColumnVisible=1 order by ColumnIndex, ColumnName");
        if (!sql.isEmpty()) {
            sql += callerCondition;
            const QString key = readyMadeCorp(refTable);
            // The ready-made statement gets the caller condition and then the company rule for its
            // table, so both are added after its own where clause.
            if (!key.isEmpty()) sql += corpCondition(key);
        } else {
            ClientDataSet detail;
            if (!OpenSQLHasRows(detail, detailSql)) return false;  // no columns: nothing to show
            QStringList columns;
            // Each visible column becomes "[alias]=column", so the result's field names are the
            // aliases that the definitions are matched on below.
            for (detail.first(); !detail.eof(); detail.next())
                columns << QStringLiteral(" [") + detail.asString(QStringLiteral("ColumnAlias")).trimmed() +
                               QStringLiteral("]=") + detail.asString(QStringLiteral("ColumnName")).trimmed();
            detail.first();
            // The table comes from the first detail row's RefTable, not from ref_column.
            sql = QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                  detail.asString(QStringLiteral("RefTable")).trimmed() + QStringLiteral(" where (1=1)");
            sql += callerCondition;
            sql += builtCorpCondition(refTable);
        }

        static const QStringList titledTables = {QStringLiteral("bd_cons"), QStringLiteral("bd_item"),
                                                 QStringLiteral("bd_vendorclient"), QStringLiteral("bd_whs"),
                                                 QStringLiteral("bd_dept"), QStringLiteral("bd_employee")};
        ClientDataSet defs;
        // Tables in the titled list take their titles and widths from ref_columninfo. All others
        // reuse the visible detail rows.
        OpenSQL(defs, titledTables.contains(refTable.toLower())
                          ? QStringLiteral("select * from ref_columninfo where tableName=") + sqlQuote(refTable)
                          : detailSql);

        // The target's filter is cleared before opening so every row of the new statement shows.
        target->setFiltered(false);
        target->setFilter(QString());
        OpenSQL(*target, sql);

        for (int f = 0; f < target->fieldCount(); ++f) {
            Field* field = target->field(f);
            int def = -1;
            // A field is matched to the first definition whose trimmed alias equals the field
            // name, with case counted.
            for (int row = 0; row < defs.recordCount() && def < 0; ++row) {
                const int rec = defs.recordAt(row);
                if (defs.recordString(rec, QStringLiteral("ColumnAlias")).trimmed() == field->name()) def = rec;
            }
            if (def < 0) {
                // Fields with no definition are hidden rather than shown with raw names.
                field->setVisible(false);
                continue;
            }
            field->setDisplayLabel(defs.recordString(def, QStringLiteral("ColumnTitle")).trimmed());
            // "ColumnWidht" is the column name read as it stands. A non-numeric value gives width
            // 0.
            field->setDisplayWidth(defs.recordString(def, QStringLiteral("ColumnWidht")).trimmed().toInt());
            field->setVisible(defs.recordString(def, QStringLiteral("ColumnVisible")).trimmed() == QLatin1String("1"));
        }
        return true;
    } catch (...) {
        return false;
    }
}

// ---- set-up -------------------------------------------------------------------------------

void Tfrm_GGCZ::makeWorkingCopy(ClientDataSet* dataset) {
    // The model is detached before the old copy is deleted so it never points at a freed dataset.
    m_model->setDataSet(nullptr);
    delete m_work;
    m_work = new ClientDataSet(this);
    m_work->setObjectName(QStringLiteral("cds_work"));
    // A null dataset gives an empty working copy.
    if (dataset) m_work->copyFrom(*dataset);
    connect(m_work, &ClientDataSet::cursorMoved, this, [this] { syncViewFromCursor(); });
    connect(m_work, &ClientDataSet::afterScroll, this, [this] { syncViewFromCursor(); });
    connect(m_work, &ClientDataSet::selectionChanged, this, [this] { syncViewSelection(); });
    // Clearing this makes the next show run the first-show steps (locate columns, widths, preset
    // locate) for the new data.
    m_shownOnce = false;
}

void Tfrm_GGCZ::SetupWithTree(ClientDataSet* dataset, bool multiSelect, const QString& typeField, int kind,
                              const QString& caption) {
    // The copy comes first: the tree's rows pass through CDS_Public, which may be the caller's dataset.
    makeWorkingCopy(dataset);
    if (readSetting(QStringLiteral("option"), QStringLiteral("htisshowtypetree"), QStringLiteral("Y")).trimmed() !=
        QLatin1String("Y")) {
        PanelTree->hide();
    } else {
        PanelTree->show();
        const SystemInfomation& si = sysInfo();
        QString company = si.CorpKey;
        // Item types (11000) and partner types (11001) come from the head office when it applies.
        // Other kinds use the own company.
        if ((kind == 11000 || kind == 11001) && headOfficeApplies()) company = si.HeadCorpKey;
        // The procedure name "type" is used only when the parameters match none of the fixed
        // statements.
        BuildTypeTree(caption, QStringLiteral("type"), company + QLatin1Char(',') + QString::number(kind), TreeView1);
    }
    m_typeField = typeField;
    // m_treeReady is set even when the tree is hidden, so clicks filter once the panel is visible.
    m_treeReady = true;
    setupCommon(multiSelect, caption);
}

void Tfrm_GGCZ::SetupList(ClientDataSet* dataset, bool multiSelect, const QString& caption) {
    PanelTree->hide();
    m_treeReady = false;
    makeWorkingCopy(dataset);
    setupCommon(multiSelect, caption);
}

void Tfrm_GGCZ::setupCommon(bool multiSelect, const QString& caption) {
    // The global mode changes here for every dialog, not just this one.
    g_multiSelect = multiSelect;
    setWindowTitle(caption);
    // Filtering is switched on so the locate callback and the tree filter take effect.
    m_work->setFiltered(true);
    m_model->setDataSet(m_work);
    DBGridEh1->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
    btnSelectAll->setVisible(multiSelect);
    btnInvert->setVisible(multiSelect);
    applyColumnWidths();
    syncViewFromCursor();
}

// ---- type tree ----------------------------------------------------------------------------

bool Tfrm_GGCZ::BuildTypeTree(const QString& caption, const QString& procedure, const QString& parameters,
                              QTreeWidget* tree) {
    const bool ok = typetree::BuildTypeTree(caption, procedure, parameters, tree);
    // Icons are refreshed only for this dialog's own tree.
    if (tree == TreeView1) refreshTreeIcons();
    return ok;
}

// The second image set goes with a coloured tree text.
void Tfrm_GGCZ::refreshTreeIcons() { typetree::RefreshNodeIcons(TreeView1, sysInfo().TreeFontColor != 0); }

void Tfrm_GGCZ::TreeView1Click(QTreeWidgetItem* item) {
    if (!m_treeReady || !item || !m_work) return;
    refreshTreeIcons();
    // Clicking the root removes the type filter and shows all rows.
    if (!item->parent()) {
        m_work->setFilter(QString());
        return;
    }
    const TTreeRecord r = typetree::NodeRecord(item);
    // Rows are filtered on the type field against the node's code followed by '*'. A filter the
    // dataset rejects is raised with its error text.
    if (!m_work->setFilter(m_typeField + QLatin1Char('=') + sqlQuote(r.code + QLatin1Char('*'))))
        throw AppError(m_work->errorString());
}

// ---- showing ------------------------------------------------------------------------------

void Tfrm_GGCZ::showEvent(QShowEvent* event) {
    // Only shows made by the program run the set-up. A window-system show, such as a restore from
    // minimised, just passes through.
    if (!event->spontaneous()) {
        // The dialog sees the keys of its components first.
        for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
        if (!m_shownOnce) {
            // The dialog is centred on its screen only on the first show after a Setup or
            // PresetLocate.
            if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
        }
        guarded([this] { runShowSteps(); });
        Edit1->setFocus();
    }
    QDialog::showEvent(event);
}

void Tfrm_GGCZ::runShowSteps() {
    const SystemInfomation& si = sysInfo();
    // Until a button confirms, the result counts as cancelled, so closing the window any other way
    // reports a cancel.
    Cancelled = true;
    Confirmed = false;
    {
        QPalette pal = TreeView1->palette();
        // Tree colours come from the host settings, and the icons follow because the second set
        // depends on TreeFontColor.
        pal.setColor(QPalette::Base, HostColor(si.TreeColor));
        pal.setColor(QPalette::Text, HostColor(si.TreeFontColor));
        TreeView1->setPalette(pal);
        refreshTreeIcons();
    }
    if (!m_work) return;
    m_work->setFiltered(true);
    // Any tree filter left from the last opening is cleared, so every row shows again.
    m_work->setFilter(QString());

    // The exception handler and the locate filter belong to the dialog while it is open.
    if (!m_handlerInstalled) {
        m_savedHandler = applicationExceptionHandler();
        m_handlerInstalled = true;
        // While the dialog is open, an unhandled exception only sets a "定位失败" tooltip on the edit
        // instead of going to the saved handler.
        setApplicationExceptionHandler([this](const std::exception&) {
            Edit1->setToolTip(QStringLiteral("定位失败"));
        });
        // The dataset's own record filter is kept and put back on hide. The locate filter replaces
        // it, rather than combining with it, while the dialog is open.
        m_savedRecordFilter = m_work->filterCallback();
        m_work->setFilterCallback([this](const ClientDataSet& ds, int rec) { return locateFilter(ds, rec); });
    }
    // Steps from here run once per Setup or PresetLocate, not on every reopening.
    if (m_shownOnce) return;
    m_shownOnce = true;

    ComboBox2->setCurrentIndex(MatchContains);
    fillLocateColumns();
    FitColumnWidths();
    chooseLocateColumn();
    // The preset locate only moves the cursor to the first case-insensitive match. A missing
    // column or a failed locate is ignored.
    if (!m_presetColumn.isEmpty()) {
        try {
            if (m_work->fieldIndex(m_presetColumn) >= 0)
                m_work->locate(m_presetColumn, m_presetValue, LocateOption::CaseInsensitive);
        } catch (...) {
        }
    }
    // Key columns are hidden after the locate columns are filled, so they can still be chosen for
    // locating.
    HideKeyColumns();
}

void Tfrm_GGCZ::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) restoreAfterClose();
    QDialog::hideEvent(event);
}

void Tfrm_GGCZ::restoreAfterClose() {
    if (!m_handlerInstalled) return;
    setApplicationExceptionHandler(m_savedHandler);
    m_handlerInstalled = false;
    // Restoring the saved filter callback does not move the cursor, so SelectedValue reads the row
    // chosen while the filter was in force.
    if (m_work) m_work->setFilterCallback(m_savedRecordFilter);  // the cursor stays on its row
}

void Tfrm_GGCZ::fillLocateColumns() {
    // Signals are blocked so refilling the list does not run ComboBox1Change and refilter for each
    // item.
    QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (int f = 0; f < m_work->fieldCount(); ++f) {
        const Field* field = m_work->field(f);
        // Each item keeps the field name as its data, which locateFilter and chooseLocateColumn
        // compare against.
        if (field->isVisible()) ComboBox1->addItem(field->displayLabel(), field->name());
    }
}

void Tfrm_GGCZ::chooseLocateColumn() {
    int index = -1;
    static const QStringList itemColumns = {QStringLiteral("itemcode"), QStringLiteral("itemmnecode"),
                                            QStringLiteral("itemname")};
    // A preset item column (code, mnemonic or name) is chosen directly when it is in the list.
    if (itemColumns.contains(m_presetColumn.toLower())) {
        for (int i = 0; i < ComboBox1->count() && index < 0; ++i)
            if (ComboBox1->itemData(i).toString().compare(m_presetColumn, Qt::CaseInsensitive) == 0) index = i;
    }
    if (index < 0) {
        const int byDefault = windowTitle() == QStringLiteral("操作员参照") ? 0 : 2;
        // The per-user preference is keyed as user code + "CB_GGCZ" and defaults to the mnemonic
        // column.
        const QString preferred = readSetting(QStringLiteral("option"), sysInfo().UserCode + QStringLiteral("CB_GGCZ"),
                                              QStringLiteral("助记码"))
                                      .trimmed();
        auto firstTitle = [this](const std::function<bool(const QString&)>& match) {
            for (int i = 0; i < ComboBox1->count(); ++i)
                if (match(ComboBox1->itemText(i))) return i;
            return -1;
        };
        if (preferred == QStringLiteral("编码"))
            index = firstTitle([](const QString& t) { return t.contains(QStringLiteral("编码")) && t != QStringLiteral("分类编码"); });
        else if (preferred == QStringLiteral("助记码"))
            index = firstTitle([](const QString& t) {
                return t.contains(QStringLiteral("助记码")) || t.contains(QStringLiteral("助记玛"));
            });
        else if (preferred == QStringLiteral("名称"))
            index = firstTitle([](const QString& t) {
                return (t.contains(QStringLiteral("名称")) || t.contains(QStringLiteral("姓名"))) && t != QStringLiteral("分类名称");
            });
        else if (preferred == QStringLiteral("类别"))
            index = firstTitle([](const QString& t) {
                return t.contains(QStringLiteral("类别")) || t.contains(QStringLiteral("分类")) || t.contains(QStringLiteral("类型"));
            });
        // Without a match the operator reference uses the first column and other references the
        // third.
        if (index < 0) index = byDefault;
    }
    // A short list takes its last column rather than none.
    index = qMin(index, ComboBox1->count() - 1);
    QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(index);
}

int Tfrm_GGCZ::columnWidthOf(int fieldIndex) const {
    if (m_widths.contains(fieldIndex)) return m_widths.value(fieldIndex);
    if (!m_work || fieldIndex < 0 || fieldIndex >= m_work->fieldCount()) return 64;
    // Example: display width 10 at an average character width of 7 px gives 10 × 7 + 8 = 78 px.
    // Widths already fitted in m_widths take precedence.
    return m_work->field(fieldIndex)->displayWidth() * DBGridEh1->fontMetrics().averageCharWidth() + 8;
}

void Tfrm_GGCZ::FitColumnWidths() {
    for (int f = 0; f < m_work->fieldCount(); ++f) {
        const int bytes = titleBytes(m_work->field(f)->displayLabel());
        const int width = columnWidthOf(f);
        // Example: a four-byte title (two Chinese characters) needs 32 px. A width of 20 becomes
        // 24, 40 stays 40, and 150 is capped at 100.
        m_widths[f] = width < 8 * bytes ? 6 * bytes : qMin(width, 100);
    }
    applyColumnWidths();
}

void Tfrm_GGCZ::applyColumnWidths() {
    QHeaderView* header = DBGridEh1->horizontalHeader();
    // Model columns are mapped to field indexes, so hidden fields are skipped and widths stay with
    // their fields.
    for (int c = 0; c < m_model->columnCount(); ++c) header->resizeSection(c, columnWidthOf(m_model->fieldIndex(c)));
}

void Tfrm_GGCZ::HideKeyColumns() {
    for (int f = 0; f < m_work->fieldCount(); ++f) {
        Field* field = m_work->field(f);
        const QString title = field->displayLabel();
        // Fields whose titles contain "主键" or "关键值" are hidden on the first show of each Setup.
        if (field->isVisible() && (title.contains(QStringLiteral("主键")) || title.contains(QStringLiteral("关键值"))))
            field->setVisible(false);
    }
    applyColumnWidths();
}

// ---- the grid and the dataset's cursor ----------------------------------------------------

void Tfrm_GGCZ::syncViewFromCursor() {
    // The guard stops the selection model's currentRowChanged from moving the cursor back while it
    // is being set here.
    if (m_syncing || !m_work) return;
    const int row = m_work->row();
    m_syncing = true;
    QItemSelectionModel* sm = DBGridEh1->selectionModel();
    if (row >= 0 && row < m_model->rowCount()) {
        // The current column is kept, clamped to the model's columns, so moving rows does not jump
        // horizontally.
        const int col = qMax(0, DBGridEh1->currentIndex().column());
        const QModelIndex idx = m_model->index(row, qMin(col, qMax(0, m_model->columnCount() - 1)));
        // In multi-select mode only the current row moves, and the selection list owned by the
        // dataset stays as it is.
        if (g_multiSelect)
            sm->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        else
            sm->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        DBGridEh1->scrollTo(idx);
    }
    m_syncing = false;
}

void Tfrm_GGCZ::syncViewSelection() {
    // Single-select mode has no dataset selection list, so there is nothing to mirror.
    if (m_syncing || !m_work || !g_multiSelect) return;
    m_syncing = true;
    QItemSelection sel;
    const int last = qMax(0, m_model->columnCount() - 1);
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_work->isRowSelected(row)) sel.select(m_model->index(row, 0), m_model->index(row, last));
    // The whole grid selection is replaced from the dataset's flags, with rows numbered the same
    // in both.
    DBGridEh1->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void Tfrm_GGCZ::moveCurrentRow(int delta) {
    if (!m_work) return;
    // Any positive delta moves one row down and any other value one row up.
    if (delta > 0)
        m_work->next();
    else
        m_work->prior();
}

// ---- locating -----------------------------------------------------------------------------

bool Tfrm_GGCZ::locateFilter(const ClientDataSet& ds, int rec) const {
    QString text = Edit1->text();
    // An empty text, an unset column or one that the dataset lacks lets every row through.
    if (text.isEmpty()) return true;
    const QString field = ComboBox1->currentData().toString();
    if (field.isEmpty() || ds.fieldIndex(field) < 0) return true;
    const bool ignoreCase = CheckBox1->isChecked();
    if (ignoreCase) text = text.toUpper();
    const int mode = ComboBox2->currentIndex();
    auto matches = [&](QString value) {
        if (ignoreCase) value = value.toUpper();
        switch (mode) {
        case MatchStart: return value.startsWith(text);
        case MatchEnd: return value.endsWith(text);
        default: return value.contains(text);
        }
    };
    // A row passes when either the stored text or the display text matches. Example: text "ab",
    // start mode and case ignored: "ABC" passes, "CAB" does not.
    return matches(ds.recordString(rec, field)) || matches(ds.recordDisplayText(rec, field));
}

void Tfrm_GGCZ::reapplyLocate() {
    guarded([this] {
        // Only while a filter callback is set, that is, while the dialog holds the locate filter
        // or a saved one is back in place.
        if (m_work && m_work->filterCallback()) m_work->refilter();
    });
}

void Tfrm_GGCZ::Edit1Change() {
    // Editing clears the "定位失败" tooltip set by the dialog's exception handler.
    Edit1->setToolTip(QString());
    reapplyLocate();
}

void Tfrm_GGCZ::ComboBox1Change() {
    Edit1->setFocus();
    reapplyLocate();
}

bool Tfrm_GGCZ::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here. Everything else goes to the dialog's normal filtering.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* ke = static_cast<QKeyEvent*>(event);
    bool handled = true;
    guarded([&] {
        switch (ke->key()) {
        case Qt::Key_F2: Edit1->setFocus(); break;
        case Qt::Key_F12:
        case Qt::Key_F11: {
            const int i = ComboBox1->currentIndex();
            // F12 steps forward and stops at the last column. F11 steps back as shown.
            if (ke->key() == Qt::Key_F12 && i < ComboBox1->count() - 1) ComboBox1->setCurrentIndex(i + 1);
            if (ke->key() == Qt::Key_F11 && i > 1) ComboBox1->setCurrentIndex(i - 1);
            Edit1->setFocus();
            Edit1->selectAll();
            break;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The arrow keys move the dataset cursor only from the locate edit. In the grid they
            // keep their own behaviour.
            if (watched != Edit1) {
                handled = false;
                break;
            }
            moveCurrentRow(ke->key() == Qt::Key_Down ? 1 : -1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return confirms from the edit or the grid. From other widgets it passes on.
            if (watched == Edit1)
                Edit1Enter();
            else if (watched == DBGridEh1)
                btnOKClick();
            else
                handled = false;
            break;
        default: handled = false;
        }
    });
    // A handled key is consumed. An exception inside the switch leaves handled as set before it.
    return handled || QDialog::eventFilter(watched, event);
}

// ---- actions ------------------------------------------------------------------------------

void Tfrm_GGCZ::confirm() {
    Confirmed = true;
    // Confirming with no rows (for example, after a locate text that matches nothing) still
    // closes, but reports a cancel.
    Cancelled = !m_work || m_work->isEmpty();
    accept();
}

void Tfrm_GGCZ::btnOKClick() { confirm(); }

void Tfrm_GGCZ::btnExitClick() {
    Cancelled = true;
    reject();
}

void Tfrm_GGCZ::DBGridEh1DblClick() { btnOKClick(); }

void Tfrm_GGCZ::Edit1Enter() { btnOKClick(); }

void Tfrm_GGCZ::btnSelectAllClick() {
    if (m_work) m_work->selectAll();
}

void Tfrm_GGCZ::btnInvertClick() {
    if (m_work) m_work->invertSelection();
}

QString Tfrm_GGCZ::SelectedValue(const QString& columnName) const {
    if (!m_work) return QString();
    // In multi-select mode with rows chosen, the column's values are joined by commas and the
    // current row is ignored. Otherwise the current row's value is returned.
    if (g_multiSelect && m_work->selectedCount() > 0) return m_work->selectedStrings(columnName).join(QLatin1Char(','));
    if (columnName.trimmed().isEmpty()) return QString();
    return m_work->asString(columnName);
}

bool Tfrm_GGCZ::PresetLocate(const QString& columnName, const QString& value, int matchMode) {
    // Clearing m_shownOnce makes the following steps run the first-show work now, which uses the
    // preset column and value.
    m_shownOnce = false;
    m_presetColumn = columnName;
    m_presetValue = value;
    // A mode outside the combo's range keeps the current match mode.
    if (matchMode >= 0 && matchMode < ComboBox2->count()) ComboBox2->setCurrentIndex(matchMode);
    guarded([this] { runShowSteps(); });
    // Always answers false, whether or not the locate found a row.
    return false;
}

}  // namespace arap::client
