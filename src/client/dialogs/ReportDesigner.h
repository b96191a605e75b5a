#pragma once
// The report designer: shows a template's bands and elements on the page, lets the user move,
// add, change and delete elements, previews the report with the bound data and saves the
// template back to its file.

#include "client/dialogs/ReportEngine.h"

#include <QDialog>
#include <QHash>
#include <QImage>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace arap::client {

class ReportDesignItem;

// Report designer window: edits one voucher template and saves it to the file it came from.
class TReportDesigner : public QDialog {
    Q_OBJECT
public:
    // master/detail: the data bound for the preview and for the list of fields (detail may be null).
    TReportDesigner(const ReportTemplate& tpl, const QString& fileName, const ClientDataSet* master,
                    const ClientDataSet* detail, QWidget* parent = nullptr);
    ~TReportDesigner() override;

    ReportTemplate& reportTemplate() { return m_tpl; }
    const QString& fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }

    // Selects an element by name (false when there is none); selection shows its properties.
    bool selectElement(const QString& name);
    QString selectedElement() const { return m_selected; }
    // The band new elements go into (also chosen in the band box).
    void setCurrentBand(ReportBandKind band);
    ReportBandKind currentBand() const;
    // Moves the selected element by a distance in millimetres, as dragging it does.
    void moveSelected(double dxMm, double dyMm);
    // Adds an element to the current band and selects it; answers its name.
    QString addField(const QString& pipeline, const QString& field);
    QString addElement(ReportElementKind kind);
    void deleteSelected();
    // Writes the template to its file; false (after telling the user) when that fails.
    bool save();
    // The report's page as printed with the bound data.
    QImage previewImage(int page = 0);

    // Components, by their object names.
    QGraphicsView* PageView;
    QComboBox* cbBand;
    QTreeWidget* tvFields;
    QPushButton *btnAddField, *btnAddText, *btnAddExpr, *btnAddLine, *btnAddBox, *btnDelete, *btnSave, *btnClose;
    QLabel* lblElement;  // name and kind of the selection
    QDoubleSpinBox *spnX, *spnY, *spnW, *spnH, *spnBandHeight, *spnFontSize;
    QLineEdit* edtContent;  // caption, field name or expression
    QComboBox* cbPipeline;
    QLineEdit* edtFormat;
    QLineEdit* edtFont;
    QCheckBox* chkBold;
    QComboBox* cbAlign;
    QCheckBox* chkBorder;
    QLabel* lblError;
    QTabWidget* tabs;
    QLabel* lblPreview;
    QSpinBox* spnPage;

protected:
    void reject() override;

private:
    friend class ReportDesignItem;
    friend class ReportPageView;
    void sceneSelectionChanged();
    void dropField(const QPointF& scenePos);  // a field dragged from the list onto the page
    void keyOnPage(int key);
    void buildUi();
    void fillFields();
    void rebuildScene();
    void showProperties();
    void applyProperties();
    void applyBandHeight();
    void refreshPreview();
    void markModified();
    void elementMoved(const QString& name, const QPointF& mmPos);
    QString uniqueName(const QString& base) const;
    QPointF bandOrigin(ReportBandKind band) const;  // scene position of a band's top-left corner

    ReportTemplate m_tpl;
    QString m_fileName;
    const ClientDataSet* m_master;
    const ClientDataSet* m_detail;
    QGraphicsScene* m_scene;
    QHash<QString, ReportDesignItem*> m_items;
    QPointF m_origins[kReportBandCount];
    QString m_selected;
    bool m_modified = false;
    bool m_updating = false;
};

}  // namespace arap::client
