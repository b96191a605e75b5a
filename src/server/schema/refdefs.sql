-- Reference definitions and shared code lists, seeded in every new company database.
--
-- A reference name (ref_column.refname) names its source table. When pub_tableinfo holds a
-- statement for that table the lookup runs it and appends " and (...)" conditions (caller
-- filter, company), so every statement there has the form
--     select z.* from (...) z where (1=1)
-- and returns pk_corp (and, for warehouses, sealflag) for those conditions. Otherwise the
-- lookup builds "select [alias]=expr, ... from RefTable where (1=1)" from the visible rows of
-- ref_columnDetail. Titles come from ref_columninfo for bd_cons, bd_item, bd_vendorclient,
-- bd_whs, bd_dept and bd_employee and from ref_columnDetail for every other table; both are
-- filled for every reference. Key columns carry "主键" in their title, which hides them in
-- the dialog; a result column without a title row is hidden too (pk_corp, sealflag).
-- Statements use coalesce(), which both dialects know.

-- The chain flag row every database has; a chain company sets it to "Y".
INSERT INTO bd_ischain (id, ischaincorp) VALUES (1, 'N');

------------------------------------------------------------------------------------------
-- References
------------------------------------------------------------------------------------------

INSERT INTO ref_column (refname, RefTable, JoinFunID) VALUES
    ('业务伙伴', 'bd_vendorclient', NULL),
    ('部门档案', 'bd_dept', NULL),
    ('员工档案', 'bd_employee', NULL),
    ('付款方式', 'bd_payment', NULL),
    ('仓库档案', 'bd_whs', NULL),
    ('物料档案', 'bd_item', NULL),
    ('计量单位', 'bd_unit', NULL),
    ('项目档案', 'bd_cons', NULL),
    ('宾客档案', 'bd_guest', NULL),
    ('项目类别', 'bd_constype', NULL),
    ('物料分类', 'bd_itemtype', NULL),
    ('单据类型', 'bd_billtype', NULL),
    ('操作员', 'system_tav..pub_operator', NULL);

-- Ready-made statements: the type code of partners, departments, materials and warehouses
-- comes from their type table, so the type tree can filter the rows by code.
INSERT INTO pub_tableinfo (TableName, tsql) VALUES
    ('bd_vendorclient',
     'select z.* from (select a.pk_corp,a.pk_vc,a.vccode,a.vcmnecode,a.vcname,b.vctypecode,b.vctypename,a.linkman,a.phone from bd_vendorclient a left join bd_vctype b on a.pk_vctype=b.pk_vctype where coalesce(a.sealflag,''N'')=''N'') z where (1=1)'),
    ('bd_dept',
     'select z.* from (select a.pk_corp,a.pk_dept,a.deptcode,a.deptmnecode,a.deptname,b.depttypecode,b.depttypename from bd_dept a left join bd_depttype b on a.pk_depttype=b.pk_depttype where coalesce(a.sealflag,''N'')=''N'') z where (1=1)'),
    ('bd_employee',
     'select z.* from (select a.pk_corp,a.pk_record,a.code,a.mnecode,a.name,d.deptname,a.sex from bd_employee a left join bd_dept d on a.pk_dept=d.pk_dept where coalesce(a.sealflag,''N'')=''N'') z where (1=1)'),
    ('bd_item',
     'select z.* from (select a.pk_corp,a.pk_item,a.itemcode,a.itemmnecode,a.itemname,a.itemsp,b.itemtypecode,b.itemtypename,u.unitname,a.unitcode,a.codebars from bd_item a left join bd_itemtype b on a.pk_itemtype=b.pk_itemtype left join bd_unit u on a.unitcode=u.unitcode and a.pk_corp=u.pk_corp where coalesce(a.sealflag,''N'')=''N'') z where (1=1)'),
    ('bd_whs',
     'select z.* from (select a.pk_corp,a.pk_whs,a.whscode,a.whsmnecode,a.whsname,b.whsTypeCode whstypecode,b.whsTypeName whstypename,coalesce(a.sealflag,''N'') sealflag from bd_whs a left join bd_whstype b on a.pk_whstype=b.pk_WhsType) z where (1=1)');

-- Columns per reference (statement built from these when no ready-made statement exists;
-- titles for the tables outside ref_columninfo). References that are built from these rows
-- use plain columns only; the sub-selects of type codes and names serve the references
-- that have a ready-made statement, should it be removed.
INSERT INTO ref_columnDetail (RefName, RefTable, ColumnAlias, ColumnName, ColumnTitle, ColumnWidht, ColumnVisible, ColumnIndex) VALUES
    ('业务伙伴', 'bd_vendorclient', 'pk_vc', 'pk_vc', '伙伴主键', 10, '1', 1),
    ('业务伙伴', 'bd_vendorclient', 'vccode', 'vccode', '编码', 10, '1', 2),
    ('业务伙伴', 'bd_vendorclient', 'vcmnecode', 'vcmnecode', '助记码', 10, '1', 3),
    ('业务伙伴', 'bd_vendorclient', 'vcname', 'vcname', '名称', 24, '1', 4),
    ('业务伙伴', 'bd_vendorclient', 'vctypecode', '(select t.vctypecode from bd_vctype t where t.pk_vctype=bd_vendorclient.pk_vctype)', '分类编码', 8, '1', 5),
    ('业务伙伴', 'bd_vendorclient', 'vctypename', '(select t.vctypename from bd_vctype t where t.pk_vctype=bd_vendorclient.pk_vctype)', '分类名称', 12, '1', 6),
    ('业务伙伴', 'bd_vendorclient', 'linkman', 'linkman', '联系人', 8, '1', 7),
    ('业务伙伴', 'bd_vendorclient', 'phone', 'phone', '电话', 12, '1', 8),

    ('部门档案', 'bd_dept', 'pk_dept', 'pk_dept', '部门主键', 10, '1', 1),
    ('部门档案', 'bd_dept', 'deptcode', 'deptcode', '编码', 8, '1', 2),
    ('部门档案', 'bd_dept', 'deptmnecode', 'deptmnecode', '助记码', 8, '1', 3),
    ('部门档案', 'bd_dept', 'deptname', 'deptname', '名称', 16, '1', 4),
    ('部门档案', 'bd_dept', 'depttypecode', '(select t.depttypecode from bd_depttype t where t.pk_depttype=bd_dept.pk_depttype)', '分类编码', 8, '1', 5),
    ('部门档案', 'bd_dept', 'depttypename', '(select t.depttypename from bd_depttype t where t.pk_depttype=bd_dept.pk_depttype)', '分类名称', 12, '1', 6),

    ('员工档案', 'bd_employee', 'pk_record', 'pk_record', '员工主键', 10, '1', 1),
    ('员工档案', 'bd_employee', 'code', 'code', '编码', 8, '1', 2),
    ('员工档案', 'bd_employee', 'mnecode', 'mnecode', '助记码', 8, '1', 3),
    ('员工档案', 'bd_employee', 'name', 'name', '姓名', 10, '1', 4),
    ('员工档案', 'bd_employee', 'deptname', '(select d.deptname from bd_dept d where d.pk_dept=bd_employee.pk_dept)', '所属部门', 12, '1', 5),
    ('员工档案', 'bd_employee', 'sex', 'sex', '性别', 4, '1', 6),

    ('付款方式', 'bd_payment', 'paymentcode', 'paymentcode', '编码', 8, '1', 1),
    ('付款方式', 'bd_payment', 'paymentname', 'paymentname', '名称', 16, '1', 2),

    ('仓库档案', 'bd_whs', 'pk_whs', 'pk_whs', '仓库主键', 10, '1', 1),
    ('仓库档案', 'bd_whs', 'whscode', 'whscode', '编码', 8, '1', 2),
    ('仓库档案', 'bd_whs', 'whsmnecode', 'whsmnecode', '助记码', 8, '1', 3),
    ('仓库档案', 'bd_whs', 'whsname', 'whsname', '名称', 16, '1', 4),
    ('仓库档案', 'bd_whs', 'whstypecode', '(select t.whsTypeCode from bd_whstype t where t.pk_WhsType=bd_whs.pk_whstype)', '分类编码', 8, '1', 5),
    ('仓库档案', 'bd_whs', 'whstypename', '(select t.whsTypeName from bd_whstype t where t.pk_WhsType=bd_whs.pk_whstype)', '分类名称', 12, '1', 6),

    ('物料档案', 'bd_item', 'pk_item', 'pk_item', '物料主键', 10, '1', 1),
    ('物料档案', 'bd_item', 'itemcode', 'itemcode', '物料编码', 10, '1', 2),
    ('物料档案', 'bd_item', 'itemmnecode', 'itemmnecode', '助记码', 8, '1', 3),
    ('物料档案', 'bd_item', 'itemname', 'itemname', '物料名称', 20, '1', 4),
    ('物料档案', 'bd_item', 'itemsp', 'itemsp', '规格', 12, '1', 5),
    ('物料档案', 'bd_item', 'itemtypecode', '(select t.itemtypecode from bd_itemtype t where t.pk_itemtype=bd_item.pk_itemtype)', '分类编码', 8, '1', 6),
    ('物料档案', 'bd_item', 'itemtypename', '(select t.itemtypename from bd_itemtype t where t.pk_itemtype=bd_item.pk_itemtype)', '分类名称', 12, '1', 7),
    ('物料档案', 'bd_item', 'unitname', '(select u.unitname from bd_unit u where u.unitcode=bd_item.unitcode and u.pk_corp=bd_item.pk_corp)', '单位', 6, '1', 8),
    ('物料档案', 'bd_item', 'unitcode', 'unitcode', '单位代码', 6, '1', 9),
    ('物料档案', 'bd_item', 'codebars', 'codebars', '条形码', 14, '1', 10),

    ('计量单位', 'bd_unit', 'unitcode', 'unitcode', '编码', 8, '1', 1),
    ('计量单位', 'bd_unit', 'unitname', 'unitname', '名称', 10, '1', 2),

    ('项目档案', 'bd_cons', 'pkcons', 'pkcons', '项目主键', 10, '1', 1),
    ('项目档案', 'bd_cons', 'consmnecode', 'consmnecode', '助记码', 8, '1', 2),
    ('项目档案', 'bd_cons', 'conscode', 'conscode', '编码', 8, '1', 3),
    ('项目档案', 'bd_cons', 'consname', 'consname', '名称', 16, '1', 4),
    ('项目档案', 'bd_cons', 'unitcode', 'unitcode', '单位代码', 6, '1', 5),
    ('项目档案', 'bd_cons', 'unitname', '(select u.unitname from bd_unit u where u.unitcode=bd_cons.unitcode and u.pk_corp=bd_cons.pk_corp)', '单位', 6, '1', 6),

    ('宾客档案', 'bd_guest', 'pk_guest', 'pk_guest', '宾客主键', 10, '1', 1),
    ('宾客档案', 'bd_guest', 'guestcode', 'guestcode', '编码', 8, '1', 2),
    ('宾客档案', 'bd_guest', 'guestmnecode', 'guestmnecode', '助记码', 8, '1', 3),
    ('宾客档案', 'bd_guest', 'guestname1', 'guestname', '姓名', 10, '1', 4),
    ('宾客档案', 'bd_guest', 'sex', 'sex', '性别', 4, '1', 5),
    ('宾客档案', 'bd_guest', 'mobile', 'mobile', '手机', 12, '1', 6),
    ('宾客档案', 'bd_guest', 'company', 'company', '单位名称', 20, '1', 7),

    ('项目类别', 'bd_constype', 'pk_constype', 'pk_constype', '类别主键', 10, '1', 1),
    ('项目类别', 'bd_constype', 'constypecode', 'constypecode', '编码', 8, '1', 2),
    ('项目类别', 'bd_constype', 'constypename', 'constypename', '名称', 16, '1', 3),

    ('物料分类', 'bd_itemtype', 'pk_itemtype', 'pk_itemtype', '分类主键', 10, '1', 1),
    ('物料分类', 'bd_itemtype', 'itemtypecode', 'itemtypecode', '编码', 8, '1', 2),
    ('物料分类', 'bd_itemtype', 'itemtypename', 'itemtypename', '名称', 16, '1', 3),

    ('单据类型', 'bd_billtype', 'pk_billtypecode', 'pk_billtypecode', '编码', 6, '1', 1),
    ('单据类型', 'bd_billtype', 'billtypename', 'billtypename', '名称', 16, '1', 2),

    ('操作员', 'system_tav..pub_operator', 'operatorid', 'operatorid', '编码', 10, '1', 1),
    ('操作员', 'system_tav..pub_operator', 'caoname', 'name', '姓名', 12, '1', 2);

-- Titles of the main master tables (the columns their statements return).
INSERT INTO ref_columninfo (tableName, ColumnAlias, ColumnTitle, ColumnWidht, ColumnVisible) VALUES
    ('bd_vendorclient', 'pk_vc', '伙伴主键', 10, '1'),
    ('bd_vendorclient', 'vccode', '编码', 10, '1'),
    ('bd_vendorclient', 'vcmnecode', '助记码', 10, '1'),
    ('bd_vendorclient', 'vcname', '名称', 24, '1'),
    ('bd_vendorclient', 'vctypecode', '分类编码', 8, '1'),
    ('bd_vendorclient', 'vctypename', '分类名称', 12, '1'),
    ('bd_vendorclient', 'linkman', '联系人', 8, '1'),
    ('bd_vendorclient', 'phone', '电话', 12, '1'),

    ('bd_dept', 'pk_dept', '部门主键', 10, '1'),
    ('bd_dept', 'deptcode', '编码', 8, '1'),
    ('bd_dept', 'deptmnecode', '助记码', 8, '1'),
    ('bd_dept', 'deptname', '名称', 16, '1'),
    ('bd_dept', 'depttypecode', '分类编码', 8, '1'),
    ('bd_dept', 'depttypename', '分类名称', 12, '1'),

    ('bd_employee', 'pk_record', '员工主键', 10, '1'),
    ('bd_employee', 'code', '编码', 8, '1'),
    ('bd_employee', 'mnecode', '助记码', 8, '1'),
    ('bd_employee', 'name', '姓名', 10, '1'),
    ('bd_employee', 'deptname', '所属部门', 12, '1'),
    ('bd_employee', 'sex', '性别', 4, '1'),

    ('bd_whs', 'pk_whs', '仓库主键', 10, '1'),
    ('bd_whs', 'whscode', '编码', 8, '1'),
    ('bd_whs', 'whsmnecode', '助记码', 8, '1'),
    ('bd_whs', 'whsname', '名称', 16, '1'),
    ('bd_whs', 'whstypecode', '分类编码', 8, '1'),
    ('bd_whs', 'whstypename', '分类名称', 12, '1'),

    ('bd_item', 'pk_item', '物料主键', 10, '1'),
    ('bd_item', 'itemcode', '物料编码', 10, '1'),
    ('bd_item', 'itemmnecode', '助记码', 8, '1'),
    ('bd_item', 'itemname', '物料名称', 20, '1'),
    ('bd_item', 'itemsp', '规格', 12, '1'),
    ('bd_item', 'itemtypecode', '分类编码', 8, '1'),
    ('bd_item', 'itemtypename', '分类名称', 12, '1'),
    ('bd_item', 'unitname', '单位', 6, '1'),
    ('bd_item', 'unitcode', '单位代码', 6, '0'),
    ('bd_item', 'codebars', '条形码', 14, '1'),

    ('bd_cons', 'pkcons', '项目主键', 10, '1'),
    ('bd_cons', 'consmnecode', '助记码', 8, '1'),
    ('bd_cons', 'conscode', '编码', 8, '1'),
    ('bd_cons', 'consname', '名称', 16, '1'),
    ('bd_cons', 'unitcode', '单位代码', 6, '0'),
    ('bd_cons', 'unitname', '单位', 6, '1');

------------------------------------------------------------------------------------------
-- Type trees for the server procedure "type" (five columns: key, code, name, flag, parent)
------------------------------------------------------------------------------------------

INSERT INTO pub_typetree (kind, typetable, typename, tsql) VALUES
    (4, 'bd_depttype', '部门类别',
     'select pk_depttype,depttypecode,depttypename,0,fatherdepttypecode from bd_depttype where coalesce(sealflag,''N'')=''N'' and pk_corp=:corp order by depttypecode,fatherdepttypecode'),
    (8, 'bd_constype', '项目类别',
     'select pk_constype,constypecode,constypename,0,fatherconstypecode from bd_constype where coalesce(sealflag,''N'')=''N'' and pk_corp=:corp order by constypecode'),
    (11000, 'bd_itemtype', '物料分类',
     'select pk_itemtype,itemtypecode,itemtypename,0,parentitemtype from bd_itemtype where pk_corp=:corp order by itemtypecode,itemtypelev'),
    (11001, 'bd_vctype', '伙伴分类',
     'select pk_vctype,vctypecode,vctypename,0,fathervctypecode from bd_vctype where coalesce(sealflag,''N'')=''N'' and pk_corp=:corp order by vctypecode'),
    (12000, 'bd_whstype', '仓库分类',
     'select pk_WhsType,whsTypeCode,whsTypeName,0,fatherWhstypecode from bd_whstype where coalesce(sealflag,''N'')=''N'' and pk_corp=:corp order by whsTypeCode');

------------------------------------------------------------------------------------------
-- Shared code lists
------------------------------------------------------------------------------------------

INSERT INTO bd_billtype (pk_billtypecode, billtypename, sysmodule) VALUES
    ('R3', '应收单', 'ARAP'),
    ('R5', '收款单', 'ARAP'),
    ('R4', '应付单', 'ARAP'),
    ('R6', '付款单', 'ARAP'),
    ('HL', '寄存单', 'ARAP'),
    ('HK', '领取单', 'ARAP'),
    ('H4', '采购入库单', 'IC'),
    ('H6', '直拨出库单', 'IC');

INSERT INTO pub_columnvalues (columnclass, columncode, columnname) VALUES
    ('采购发票类型', '0', '普通发票'),
    ('采购发票类型', '1', '增值税专用发票'),
    ('采购发票类型', '2', '收据');
