-- Company database of arap-server: every table the windows and the server procedures use.
--
-- Conventions
--   * Every text column is declared with COLLATE NOCASE: the windows compare codes, numbers
--     and names without regard to letter case, so "r6" finds "R6".
--   * Dates are char(10) texts "yyyy-mm-dd", date-times char(19) "yyyy-mm-dd hh:mm:ss".
--   * Amounts are "money", quantities and prices decimal(19,4): four-decimal fixed-point
--     columns for the clients. float only for true ratios.
--   * Keys are varchar(40) texts made by the server (GetPK) or by newid().
--   * Status columns are smallint: 0 or null entered, 2 audited (vouchers of the ledgers).
--   * Tables of the system database (system_tav..x in the statements) live in this file
--     under their plain names.
--
-- The script runs inside one transaction when a database is created.

------------------------------------------------------------------------------------------
-- System database: operators, product functions, companies
------------------------------------------------------------------------------------------

-- Operators. operatorid is the user code the host logs in with (UserCode); receivables keep
-- it as their maker and the lists show name.
CREATE TABLE pub_operator (
    operatorid      varchar(25)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    name            varchar(50)  COLLATE NOCASE,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);

-- Function names of a host product, looked up by the help button.
CREATE TABLE sys_productjoinfun (
    pk_product      varchar(40)  COLLATE NOCASE NOT NULL,
    funid           varchar(40)  COLLATE NOCASE NOT NULL,
    fun_name        varchar(100) COLLATE NOCASE,
    PRIMARY KEY (pk_product, funid)
);

-- Companies. A chain's shops name their head office in pk_headcorp.
CREATE TABLE sys_company (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL PRIMARY KEY,
    corpcode        varchar(20)  COLLATE NOCASE,
    corpname        varchar(100) COLLATE NOCASE,
    pk_headcorp     char(4)      COLLATE NOCASE,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);

------------------------------------------------------------------------------------------
-- Common services: operation log, parameters, closed months, chain flag, numbers, print marks
------------------------------------------------------------------------------------------

-- Operation log: one row per audit, un-audit, deletion and similar action.
CREATE TABLE sys_operatelog (
    pk_operatelog     integer PRIMARY KEY,
    pk_corp           char(4)      COLLATE NOCASE,
    accountid         varchar(40)  COLLATE NOCASE,
    operatedate       char(19)     COLLATE NOCASE,
    operator          varchar(25)  COLLATE NOCASE,
    operatetype       varchar(20)  COLLATE NOCASE,
    operatemoduleid   varchar(40)  COLLATE NOCASE,
    operatemodulename varchar(50)  COLLATE NOCASE,
    operatememo       varchar(255) COLLATE NOCASE,
    usemachine        varchar(50)  COLLATE NOCASE
);
CREATE INDEX ix_sys_operatelog_corp_date ON sys_operatelog (pk_corp, operatedate);

-- System parameters, one row per parameter code and company.
CREATE TABLE pub_sysinit (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    initcode        varchar(40)  COLLATE NOCASE NOT NULL,
    initname        varchar(100) COLLATE NOCASE,
    initvalue       varchar(255) COLLATE NOCASE,
    PRIMARY KEY (pk_corp, initcode)
);

-- Month-end closings: endrq is the last day of a closed month ("yyyy-mm-dd 00:00:00").
-- A voucher dated on or before the latest endrq of its company lies in a closed period.
CREATE TABLE ic_yj (
    pk_yj           varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    yjmonth         char(7)      COLLATE NOCASE,
    endrq           char(19)     COLLATE NOCASE NOT NULL,
    operator        varchar(25)  COLLATE NOCASE,
    operatedate     char(19)     COLLATE NOCASE
);
CREATE INDEX ix_ic_yj_corp ON ic_yj (pk_corp, endrq);

-- Chain flag of the database: exactly one row ("Y" chain company, "N" single company).
CREATE TABLE bd_ischain (
    id              integer PRIMARY KEY CHECK (id = 1),
    ischaincorp     char(1)      COLLATE NOCASE DEFAULT 'N'
);

-- Counters of bs_getbillno: the last sequence number drawn per company, bill type and day.
CREATE TABLE pub_billno (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    billtype        varchar(10)  COLLATE NOCASE NOT NULL,
    billdate        char(10)     COLLATE NOCASE NOT NULL,
    lastno          int          NOT NULL DEFAULT 0,
    PRIMARY KEY (pk_corp, billtype, billdate)
);

-- Print marks: one row each time a voucher is printed, previewed or opened in the designer.
CREATE TABLE scm_vouchprintflag (
    pk_vouchprintflag varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp           char(4)      COLLATE NOCASE,
    recptypecode      varchar(10)  COLLATE NOCASE,
    primaryvalue1     varchar(40)  COLLATE NOCASE,
    primaryvalue2     varchar(50)  COLLATE NOCASE,
    primaryvalue3     varchar(10)  COLLATE NOCASE,
    printdate         char(10)     COLLATE NOCASE,
    printpsn          varchar(50)  COLLATE NOCASE
);
CREATE INDEX ix_scm_vouchprintflag_voucher ON scm_vouchprintflag (primaryvalue1, primaryvalue3, pk_corp);

------------------------------------------------------------------------------------------
-- Reference definitions of the lookup dialog
------------------------------------------------------------------------------------------

-- One row per reference name: its source table.
CREATE TABLE ref_column (
    refname         varchar(50)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    RefTable        varchar(100) COLLATE NOCASE NOT NULL,
    JoinFunID       varchar(40)  COLLATE NOCASE
);

-- Ready-made statement of a source table. The dialog appends " and (...)" conditions,
-- so a statement ends in a where clause ("select z.* from (...) z where (1=1)").
CREATE TABLE pub_tableinfo (
    TableName       varchar(100) COLLATE NOCASE NOT NULL PRIMARY KEY,
    tsql            text         COLLATE NOCASE
);

-- Columns of a reference: alias, source expression, title, width, visible ("1"), order.
CREATE TABLE ref_columnDetail (
    RefName         varchar(50)  COLLATE NOCASE NOT NULL,
    RefTable        varchar(100) COLLATE NOCASE NOT NULL,
    ColumnAlias     varchar(50)  COLLATE NOCASE NOT NULL,
    ColumnName      varchar(255) COLLATE NOCASE NOT NULL,
    ColumnTitle     varchar(50)  COLLATE NOCASE,
    ColumnWidht     int,
    ColumnVisible   char(1)      COLLATE NOCASE DEFAULT '1',
    ColumnIndex     int,
    PRIMARY KEY (RefName, ColumnAlias)
);

-- Column titles, widths and visibility per table, for the main master tables.
CREATE TABLE ref_columninfo (
    tableName       varchar(100) COLLATE NOCASE NOT NULL,
    ColumnAlias     varchar(50)  COLLATE NOCASE NOT NULL,
    ColumnTitle     varchar(50)  COLLATE NOCASE,
    ColumnWidht     int,
    ColumnVisible   char(1)      COLLATE NOCASE DEFAULT '1',
    PRIMARY KEY (tableName, ColumnAlias)
);

-- Type trees by kind, for the server procedure "type": a statement answering the five
-- columns (key, code, name, flag, parent key) for the company bound to :corp.
CREATE TABLE pub_typetree (
    kind            int          NOT NULL PRIMARY KEY,
    typetable       varchar(50)  COLLATE NOCASE NOT NULL,
    typename        varchar(50)  COLLATE NOCASE,
    tsql            text         COLLATE NOCASE NOT NULL
);

-- Catalogue views in the shape of the SQL Server catalogue, so that the lookup's test
-- "does this table have a pk_corp column" can be asked of this database.
CREATE VIEW sysobjects AS
    SELECT name COLLATE NOCASE AS id,
           name COLLATE NOCASE AS name,
           CASE type WHEN 'table' THEN 'U' ELSE 'V' END AS xtype
      FROM sqlite_master
     WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite%';

CREATE VIEW syscolumns AS
    SELECT m.name COLLATE NOCASE AS id,
           p.name COLLATE NOCASE AS name,
           p.type AS type
      FROM sqlite_master m, pragma_table_info(m.name) p
     WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%';

------------------------------------------------------------------------------------------
-- Master data
------------------------------------------------------------------------------------------
-- The father...code / parent... columns of the type tables hold the key of the parent type
-- (empty for a top-level type): the type tree links a node to its parent by key.

-- Business partner types.
CREATE TABLE bd_vctype (
    pk_vctype         varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp           char(4)      COLLATE NOCASE NOT NULL,
    vctypecode        varchar(40)  COLLATE NOCASE NOT NULL,
    vctypename        varchar(100) COLLATE NOCASE,
    fathervctypecode  varchar(40)  COLLATE NOCASE,
    sealflag          char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_vctype_code ON bd_vctype (pk_corp, vctypecode);

-- Business partners: customers and suppliers (vcflag "C" customer, "V" supplier, "B" both).
CREATE TABLE bd_vendorclient (
    pk_vc           varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    vccode          varchar(40)  COLLATE NOCASE NOT NULL,
    vcmnecode       varchar(40)  COLLATE NOCASE,
    vcname          varchar(100) COLLATE NOCASE NOT NULL,
    pk_vctype       varchar(40)  COLLATE NOCASE,
    vcflag          char(1)      COLLATE NOCASE DEFAULT 'B',
    linkman         varchar(50)  COLLATE NOCASE,
    phone           varchar(50)  COLLATE NOCASE,
    address         varchar(200) COLLATE NOCASE,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_vendorclient_code ON bd_vendorclient (pk_corp, vccode);
CREATE INDEX ix_bd_vendorclient_type ON bd_vendorclient (pk_vctype);

-- Department types and departments.
CREATE TABLE bd_depttype (
    pk_depttype        varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp            char(4)      COLLATE NOCASE NOT NULL,
    depttypecode       varchar(40)  COLLATE NOCASE NOT NULL,
    depttypename       varchar(100) COLLATE NOCASE,
    fatherdepttypecode varchar(40)  COLLATE NOCASE,
    sealflag           char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_depttype_code ON bd_depttype (pk_corp, depttypecode);

CREATE TABLE bd_dept (
    pk_dept         varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    deptcode        varchar(40)  COLLATE NOCASE NOT NULL,
    deptmnecode     varchar(40)  COLLATE NOCASE,
    deptname        varchar(100) COLLATE NOCASE NOT NULL,
    pk_depttype     varchar(40)  COLLATE NOCASE,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_dept_code ON bd_dept (pk_corp, deptcode);

-- Employee types and employees. pk_record is the employee's key.
CREATE TABLE bd_employeetype (
    pk_employeetype        varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp                char(4)      COLLATE NOCASE NOT NULL,
    employeetypecode       varchar(40)  COLLATE NOCASE NOT NULL,
    employeetypename       varchar(100) COLLATE NOCASE,
    fatheremployeetypecode varchar(40)  COLLATE NOCASE,
    sealflag               char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_employeetype_code ON bd_employeetype (pk_corp, employeetypecode);

CREATE TABLE bd_employee (
    pk_record       varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    code            varchar(40)  COLLATE NOCASE NOT NULL,
    mnecode         varchar(40)  COLLATE NOCASE,
    name            varchar(50)  COLLATE NOCASE NOT NULL,
    pk_employeetype varchar(40)  COLLATE NOCASE,
    pk_dept         varchar(40)  COLLATE NOCASE,
    sex             varchar(4)   COLLATE NOCASE,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_employee_code ON bd_employee (pk_corp, code);

-- Payment methods, identified by code within a company (vouchers store the code).
-- paymenttype classifies the method; types 2, 6 and 11 are not offered on receipts and payments.
CREATE TABLE bd_payment (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    paymentcode     varchar(20)  COLLATE NOCASE NOT NULL,
    paymentname     varchar(50)  COLLATE NOCASE NOT NULL,
    paymenttype     smallint     NOT NULL DEFAULT 0,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N',
    PRIMARY KEY (pk_corp, paymentcode)
);

-- Units of measure, identified by code within a company. The time-based columns
-- (unitrule "Y", timelength in minutes) serve units sold by the hour.
CREATE TABLE bd_unit (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    unitcode        varchar(10)  COLLATE NOCASE NOT NULL,
    unitname        varchar(16)  COLLATE NOCASE NOT NULL,
    scalefactor     decimal(19,4),
    propertygroup   varchar(20)  COLLATE NOCASE,
    unitrule        char(1)      COLLATE NOCASE DEFAULT 'N',
    timelength      int,
    PRIMARY KEY (pk_corp, unitcode)
);

-- Unit conversions: one unitcode equals rate unitcode2 (1 箱 = 24 瓶: unitcode 箱,
-- unitcode2 瓶, rate 24). bs_ic_get_unitchanged reads a row in either direction.
CREATE TABLE bd_unitchange (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    unitcode        varchar(10)  COLLATE NOCASE NOT NULL,
    unitcode2       varchar(10)  COLLATE NOCASE NOT NULL,
    rate            decimal(19,4) NOT NULL CHECK (rate > 0),
    PRIMARY KEY (pk_corp, unitcode, unitcode2)
);

-- Material types and materials.
CREATE TABLE bd_itemtype (
    pk_itemtype     varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    itemtypecode    varchar(40)  COLLATE NOCASE NOT NULL,
    itemtypename    varchar(100) COLLATE NOCASE,
    parentitemtype  varchar(40)  COLLATE NOCASE,
    itemtypelev     smallint,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_itemtype_code ON bd_itemtype (pk_corp, itemtypecode);

-- unitcode is the material's base unit; MaxLevel, MinLevel and planprice feed the stock
-- panel of the purchase inbound window. isnegallowed / isnoconallowed allow negative stock.
CREATE TABLE bd_item (
    pk_item         varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    itemcode        varchar(40)  COLLATE NOCASE NOT NULL,
    itemmnecode     varchar(40)  COLLATE NOCASE,
    itemname        varchar(100) COLLATE NOCASE NOT NULL,
    itemsp          varchar(100) COLLATE NOCASE,
    pk_itemtype     varchar(40)  COLLATE NOCASE,
    unitcode        varchar(10)  COLLATE NOCASE,
    codebars        varchar(40)  COLLATE NOCASE,
    MaxLevel        decimal(19,4),
    MinLevel        decimal(19,4),
    planprice       decimal(19,4),
    isnegallowed    char(1)      COLLATE NOCASE,
    isnoconallowed  char(1)      COLLATE NOCASE DEFAULT 'N',
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_item_code ON bd_item (pk_corp, itemcode);
CREATE INDEX ix_bd_item_type ON bd_item (pk_itemtype);

-- Warehouse types and warehouses.
CREATE TABLE bd_whstype (
    pk_WhsType        varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp           char(4)      COLLATE NOCASE NOT NULL,
    whsTypeCode       varchar(40)  COLLATE NOCASE NOT NULL,
    whsTypeName       varchar(100) COLLATE NOCASE,
    fatherWhstypecode varchar(40)  COLLATE NOCASE,
    sealflag          char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_whstype_code ON bd_whstype (pk_corp, whsTypeCode);

CREATE TABLE bd_whs (
    pk_whs          varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    whscode         varchar(40)  COLLATE NOCASE NOT NULL,
    whsmnecode      varchar(40)  COLLATE NOCASE,
    whsname         varchar(100) COLLATE NOCASE NOT NULL,
    pk_whstype      varchar(40)  COLLATE NOCASE,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_whs_code ON bd_whs (pk_corp, whscode);

-- Consumption item categories (tree kind 8) and consumption items (dishes, drinks, goods
-- a guest can deposit). unitcode is a bd_unit code of the same company.
CREATE TABLE bd_constype (
    pk_constype        varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp            char(4)      COLLATE NOCASE NOT NULL,
    constypecode       varchar(40)  COLLATE NOCASE NOT NULL,
    constypename       varchar(50)  COLLATE NOCASE,
    fatherconstypecode varchar(40)  COLLATE NOCASE,
    sealflag           char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_constype_code ON bd_constype (pk_corp, constypecode);

CREATE TABLE bd_cons (
    pkcons          varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    conscode        varchar(30)  COLLATE NOCASE NOT NULL,
    consmnecode     varchar(30)  COLLATE NOCASE,
    consname        varchar(50)  COLLATE NOCASE NOT NULL,
    pk_constype     varchar(40)  COLLATE NOCASE,
    unitcode        varchar(10)  COLLATE NOCASE,
    assistunit      varchar(10)  COLLATE NOCASE,
    saleprice       decimal(19,4),
    maxdiscount     float,
    ispresent       char(1)      COLLATE NOCASE DEFAULT 'N',
    ismodiprice     char(1)      COLLATE NOCASE DEFAULT 'N',
    isreququantity  char(1)      COLLATE NOCASE DEFAULT 'N',
    isservicefee    char(1)      COLLATE NOCASE DEFAULT 'N',
    isgrpcons       char(1)      COLLATE NOCASE DEFAULT 'N',
    ismodigrpprice  char(1)      COLLATE NOCASE DEFAULT 'N',
    isrelatedcons   char(1)      COLLATE NOCASE DEFAULT 'N',
    isconsme        char(1)      COLLATE NOCASE DEFAULT 'N',
    isspp           char(1)      COLLATE NOCASE DEFAULT 'N',
    isseason        char(1)      COLLATE NOCASE DEFAULT 'N',
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE UNIQUE INDEX ux_bd_cons_code ON bd_cons (pk_corp, conscode);
CREATE INDEX ix_bd_cons_type ON bd_cons (pk_constype);

-- Guests of the front office and their VIP cards.
CREATE TABLE bd_guest (
    pk_guest        varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    guestcode       varchar(40)  COLLATE NOCASE,
    guestmnecode    varchar(40)  COLLATE NOCASE,
    guestname       varchar(50)  COLLATE NOCASE NOT NULL,
    sex             varchar(4)   COLLATE NOCASE,
    mobile          varchar(50)  COLLATE NOCASE,
    company         varchar(100) COLLATE NOCASE,
    sealflag        char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE INDEX ix_bd_guest_corp ON bd_guest (pk_corp, guestcode);

CREATE TABLE vip_cardvip (
    pk_cardvip      varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    cardno          varchar(40)  COLLATE NOCASE NOT NULL,
    pk_guest        varchar(40)  COLLATE NOCASE,
    portnum         varchar(50)  COLLATE NOCASE,
    cardlevel       varchar(20)  COLLATE NOCASE,
    validdate       char(10)     COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_vip_cardvip_cardno ON vip_cardvip (pk_corp, cardno);
CREATE INDEX ix_vip_cardvip_cardno ON vip_cardvip (cardno);
CREATE INDEX ix_vip_cardvip_guest ON vip_cardvip (pk_guest);

-- Kitchen printers, rooms and tables, cashier shifts.
CREATE TABLE bd_prt (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    prtcode         varchar(20)  COLLATE NOCASE NOT NULL,
    prtname         varchar(50)  COLLATE NOCASE,
    PRIMARY KEY (pk_corp, prtcode)
);

CREATE TABLE bd_res (
    pk_res          varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    rescode         varchar(20)  COLLATE NOCASE,
    resname         varchar(50)  COLLATE NOCASE,
    pk_restype      varchar(40)  COLLATE NOCASE,
    seatcount       int
);

CREATE TABLE bd_cashcls (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    clscode         varchar(20)  COLLATE NOCASE NOT NULL,
    clsname         varchar(50)  COLLATE NOCASE,
    PRIMARY KEY (pk_corp, clscode)
);

-- Voucher types (shared by all companies).
CREATE TABLE bd_billtype (
    pk_billtypecode varchar(10)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    billtypename    varchar(50)  COLLATE NOCASE,
    sysmodule       varchar(20)  COLLATE NOCASE
);

-- Code lists of the stock system (for example the invoice types "采购发票类型").
CREATE TABLE pub_columnvalues (
    columnclass     varchar(50)  COLLATE NOCASE NOT NULL,
    columncode      varchar(20)  COLLATE NOCASE NOT NULL,
    columnname      varchar(50)  COLLATE NOCASE,
    PRIMARY KEY (columnclass, columncode)
);

------------------------------------------------------------------------------------------
-- Receivable ledger
------------------------------------------------------------------------------------------

-- Receivable vouchers (应收单). balamny = gatheringmny = the sum of the saved settlements;
-- balamnyone = gatheringmnyone = the most recent settlement; open balance
-- mny - balamny - discount.
CREATE TABLE pr_ar_ar (
    pk_ar_ar        varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    recpcode        varchar(40)  COLLATE NOCASE,
    recptypecode    char(2)      COLLATE NOCASE,
    bizcode         varchar(40)  COLLATE NOCASE,
    pk_vc           varchar(40)  COLLATE NOCASE,
    pk_dept         varchar(40)  COLLATE NOCASE,
    pk_employee     varchar(40)  COLLATE NOCASE,
    recpdate        char(10)     COLLATE NOCASE,
    mny             money,
    maturedate      char(10)     COLLATE NOCASE,
    factrecpcode    varchar(40)  COLLATE NOCASE,
    operator        varchar(25)  COLLATE NOCASE,
    operatordate    char(10)     COLLATE NOCASE,
    status          smallint     DEFAULT 0,
    auditor         varchar(25)  COLLATE NOCASE,
    auditordate     char(10)     COLLATE NOCASE,
    remarks         varchar(255) COLLATE NOCASE,
    balamny         money,
    gatheringmny    money,
    balamnyone      money,
    gatheringmnyone money,
    discount        money,
    write_record    varchar(20)  COLLATE NOCASE,
    assure_record   varchar(20)  COLLATE NOCASE,
    buy_record      varchar(20)  COLLATE NOCASE,
    VCDEF1          varchar(20)  COLLATE NOCASE,
    VCDEF2          varchar(20)  COLLATE NOCASE,
    VCDEF3          varchar(20)  COLLATE NOCASE,
    VCDEF4          varchar(20)  COLLATE NOCASE,
    VCDEF5          varchar(20)  COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_pr_ar_ar_recpcode ON pr_ar_ar (pk_corp, recpcode);
CREATE INDEX ix_pr_ar_ar_recpdate ON pr_ar_ar (pk_corp, recpdate);
CREATE INDEX ix_pr_ar_ar_operatordate ON pr_ar_ar (pk_corp, operatordate);
CREATE INDEX ix_pr_ar_ar_vc ON pr_ar_ar (pk_vc, status);

-- Receipt vouchers (收款单).
CREATE TABLE pr_ar_gathering (
    pk_gathering    varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    recpcode        varchar(30)  COLLATE NOCASE,
    vccptypecode    char(2)      COLLATE NOCASE,
    pk_vc           varchar(40)  COLLATE NOCASE,
    pk_dept         varchar(40)  COLLATE NOCASE,
    pk_employee     varchar(40)  COLLATE NOCASE,
    recpdate        char(10)     COLLATE NOCASE,
    mny             money,
    pk_payment      varchar(40)  COLLATE NOCASE,
    factrecpcode    varchar(30)  COLLATE NOCASE,
    operator        varchar(25)  COLLATE NOCASE,
    operatordate    char(10)     COLLATE NOCASE,
    status          smallint     DEFAULT 0,
    auditor         varchar(25)  COLLATE NOCASE,
    auditordate     char(10)     COLLATE NOCASE,
    remarks         varchar(255) COLLATE NOCASE,
    BALAMNY         money,
    BEFOREHANDMNY   money,
    BEFOREFLAG      char(1)      COLLATE NOCASE,
    BEFORESUM       money,
    BEFORESUMBALA   money,
    ARSUM           money,
    VCDEF1          varchar(20)  COLLATE NOCASE,
    VCDEF2          varchar(20)  COLLATE NOCASE,
    VCDEF3          varchar(20)  COLLATE NOCASE,
    VCDEF4          varchar(20)  COLLATE NOCASE,
    VCDEF5          varchar(20)  COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_pr_ar_gathering_recpcode ON pr_ar_gathering (pk_corp, recpcode);
CREATE INDEX ix_pr_ar_gathering_recpdate ON pr_ar_gathering (pk_corp, recpdate);
CREATE INDEX ix_pr_ar_gathering_operatordate ON pr_ar_gathering (pk_corp, operatordate);
CREATE INDEX ix_pr_ar_gathering_vc ON pr_ar_gathering (pk_vc);

-- Settlements of receivables by receipts (核销): one row per receipt and receivable.
CREATE TABLE pr_gather_ar (
    id              varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY DEFAULT (newid()),
    pk_gathering    varchar(40)  COLLATE NOCASE NOT NULL,
    pk_ar_ar        varchar(40)  COLLATE NOCASE NOT NULL,
    mny             money,
    bizcode         varchar(40)  COLLATE NOCASE,
    recpdate        char(10)     COLLATE NOCASE
);
CREATE INDEX ix_pr_gather_ar_gathering ON pr_gather_ar (pk_gathering);
CREATE INDEX ix_pr_gather_ar_ar ON pr_gather_ar (pk_ar_ar);

-- Detail ledger of receivables: one row per audited voucher. A receivable's row
-- (recptypecode of the receivable, pk_recp = pk_ar_ar) carries in balamny the amounts of
-- its audited receipts and in discount its discount; a receipt's row (recptypecode "R5",
-- pk_recp = pk_gathering) carries the receipt amount.
CREATE TABLE pr_ar_ardetail (
    pk_ardetail     varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY DEFAULT (newid()),
    pk_corp         char(4)      COLLATE NOCASE,
    pk_recp         varchar(40)  COLLATE NOCASE NOT NULL,
    recptypecode    char(2)      COLLATE NOCASE,
    recpcode        varchar(40)  COLLATE NOCASE,
    pk_vc           varchar(40)  COLLATE NOCASE,
    recpdate        char(10)     COLLATE NOCASE,
    mny             money,
    balamny         money,
    discount        money,
    auditor         varchar(25)  COLLATE NOCASE,
    auditordate     char(10)     COLLATE NOCASE
);
CREATE INDEX ix_pr_ar_ardetail_recp ON pr_ar_ardetail (pk_recp);
CREATE INDEX ix_pr_ar_ardetail_vc ON pr_ar_ardetail (pk_corp, pk_vc, recpdate);

------------------------------------------------------------------------------------------
-- Payable ledger (the payable's key column is named pk_ar_ar like the receivable's)
------------------------------------------------------------------------------------------

-- Payable vouchers (应付单). Payables generated from purchase inbound vouchers carry the
-- inbound voucher's number in recpcode and a type code other than "R4".
CREATE TABLE pr_ap_ap (
    pk_ar_ar        varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    recpcode        varchar(40)  COLLATE NOCASE,
    recptypecode    char(2)      COLLATE NOCASE,
    pk_vc           varchar(40)  COLLATE NOCASE,
    pk_dept         varchar(40)  COLLATE NOCASE,
    pk_employee     varchar(40)  COLLATE NOCASE,
    recpdate        char(10)     COLLATE NOCASE,
    mny             money,
    maturedate      char(10)     COLLATE NOCASE,
    factrecpcode    varchar(40)  COLLATE NOCASE,
    operator        varchar(25)  COLLATE NOCASE,
    operatordate    char(10)     COLLATE NOCASE,
    status          smallint     DEFAULT 0,
    auditor         varchar(25)  COLLATE NOCASE,
    auditordate     char(10)     COLLATE NOCASE,
    remarks         varchar(255) COLLATE NOCASE,
    balamny         money,
    gatheringmny    money,
    balamnyone      money,
    gatheringmnyone money,
    discount        money,
    VCDEF1          varchar(20)  COLLATE NOCASE,
    VCDEF2          varchar(20)  COLLATE NOCASE,
    VCDEF3          varchar(20)  COLLATE NOCASE,
    VCDEF4          varchar(20)  COLLATE NOCASE,
    VCDEF5          varchar(20)  COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_pr_ap_ap_recpcode ON pr_ap_ap (pk_corp, recpcode);
CREATE INDEX ix_pr_ap_ap_recpdate ON pr_ap_ap (pk_corp, recpdate);
CREATE INDEX ix_pr_ap_ap_operatordate ON pr_ap_ap (pk_corp, operatordate);
CREATE INDEX ix_pr_ap_ap_vc ON pr_ap_ap (pk_vc, status);

-- Payment vouchers (付款单).
CREATE TABLE pr_ap_gathering (
    pk_gathering    varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    recpcode        varchar(30)  COLLATE NOCASE,
    vccptypecode    char(2)      COLLATE NOCASE,
    pk_vc           varchar(40)  COLLATE NOCASE,
    pk_dept         varchar(40)  COLLATE NOCASE,
    pk_employee     varchar(40)  COLLATE NOCASE,
    recpdate        char(10)     COLLATE NOCASE,
    mny             money,
    pk_payment      varchar(40)  COLLATE NOCASE,
    factrecpcode    varchar(30)  COLLATE NOCASE,
    operator        varchar(25)  COLLATE NOCASE,
    operatordate    char(10)     COLLATE NOCASE,
    status          smallint     DEFAULT 0,
    auditor         varchar(25)  COLLATE NOCASE,
    auditordate     char(10)     COLLATE NOCASE,
    remarks         varchar(255) COLLATE NOCASE,
    BALAMNY         money,
    BEFOREHANDMNY   money,
    BEFOREFLAG      char(1)      COLLATE NOCASE,
    BEFORESUM       money,
    BEFORESUMBALA   money,
    APSUM           money,
    VCDEF1          varchar(20)  COLLATE NOCASE,
    VCDEF2          varchar(20)  COLLATE NOCASE,
    VCDEF3          varchar(20)  COLLATE NOCASE,
    VCDEF4          varchar(20)  COLLATE NOCASE,
    VCDEF5          varchar(20)  COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_pr_ap_gathering_recpcode ON pr_ap_gathering (pk_corp, recpcode);
CREATE INDEX ix_pr_ap_gathering_recpdate ON pr_ap_gathering (pk_corp, recpdate);
CREATE INDEX ix_pr_ap_gathering_operatordate ON pr_ap_gathering (pk_corp, operatordate);
CREATE INDEX ix_pr_ap_gathering_vc ON pr_ap_gathering (pk_vc);

-- Settlements of payables by payments (核销).
CREATE TABLE pr_gather_ap (
    id              varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY DEFAULT (newid()),
    pk_gathering    varchar(40)  COLLATE NOCASE NOT NULL,
    pk_ap_ap        varchar(40)  COLLATE NOCASE NOT NULL,
    mny             money
);
CREATE INDEX ix_pr_gather_ap_gathering ON pr_gather_ap (pk_gathering);
CREATE INDEX ix_pr_gather_ap_ap ON pr_gather_ap (pk_ap_ap);

-- Detail ledger of payables: one row per audited voucher, as for receivables; payments'
-- rows carry recptypecode "R6".
CREATE TABLE pr_ap_apdetail (
    pk_apdetail     varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY DEFAULT (newid()),
    pk_corp         char(4)      COLLATE NOCASE,
    pk_recp         varchar(40)  COLLATE NOCASE NOT NULL,
    recptypecode    char(2)      COLLATE NOCASE,
    recpcode        varchar(40)  COLLATE NOCASE,
    pk_vc           varchar(40)  COLLATE NOCASE,
    recpdate        char(10)     COLLATE NOCASE,
    mny             money,
    balamny         money,
    discount        money,
    auditor         varchar(25)  COLLATE NOCASE,
    auditordate     char(10)     COLLATE NOCASE
);
CREATE INDEX ix_pr_ap_apdetail_recp ON pr_ap_apdetail (pk_recp);
CREATE INDEX ix_pr_ap_apdetail_vc ON pr_ap_apdetail (pk_corp, pk_vc, recpdate);

------------------------------------------------------------------------------------------
-- Deposits and pick-ups (no status: these vouchers are never audited)
------------------------------------------------------------------------------------------

-- Deposit vouchers (寄存单). vcid holds the handler's name, cfwz the department's name.
CREATE TABLE ic_consign (
    recpid          varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    recpcode        varchar(50)  COLLATE NOCASE,
    vcid            varchar(50)  COLLATE NOCASE,
    vcname          varchar(50)  COLLATE NOCASE,
    vipid           varchar(40)  COLLATE NOCASE,
    lxfs            varchar(50)  COLLATE NOCASE,
    consigndate     char(10)     COLLATE NOCASE,
    pk_dept         varchar(40)  COLLATE NOCASE,
    cfwz            varchar(50)  COLLATE NOCASE,
    operator        varchar(20)  COLLATE NOCASE,
    remark          varchar(200) COLLATE NOCASE,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    invailddate     char(10)     COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_ic_consign_recpcode ON ic_consign (pk_corp, recpcode);
CREATE INDEX ix_ic_consign_date ON ic_consign (pk_corp, consigndate);

-- Deposited item lines. lqnumber is the quantity picked up so far (null before the first
-- pick-up); it may never exceed the deposited quantity, so a pick-up that would take more
-- than remains fails inside its transaction even when two users save at once.
CREATE TABLE ic_consigndetail (
    recpid          varchar(40)  COLLATE NOCASE NOT NULL,
    jcdmxid         varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_cons         varchar(40)  COLLATE NOCASE,
    consname        varchar(50)  COLLATE NOCASE,
    wpfl            varchar(20)  COLLATE NOCASE,
    number          decimal(19,4),
    unitcode        varchar(10)  COLLATE NOCASE,
    remark          varchar(100) COLLATE NOCASE,
    pk_corp         char(4)      COLLATE NOCASE,
    lqnumber        decimal(19,4),
    unitcode2       varchar(10)  COLLATE NOCASE,
    lqdmxid         varchar(40)  COLLATE NOCASE,
    ischoose        char(1)      COLLATE NOCASE,
    CHECK (lqnumber IS NULL OR lqnumber <= ifnull(number, 0) + 0.00005)
);
CREATE INDEX ix_ic_consigndetail_recpid ON ic_consigndetail (recpid);

-- Pick-up vouchers (领取单), each drawing on one deposit voucher (consignrecpid).
CREATE TABLE ic_lqd (
    recpid          varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    recpcode        varchar(40)  COLLATE NOCASE,
    consignrecpid   varchar(40)  COLLATE NOCASE,
    lqrq            char(10)     COLLATE NOCASE,
    jbr             varchar(20)  COLLATE NOCASE,
    operator        varchar(20)  COLLATE NOCASE,
    remark          varchar(200) COLLATE NOCASE,
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    lqr             varchar(50)  COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_ic_lqd_recpcode ON ic_lqd (pk_corp, recpcode);
CREATE INDEX ix_ic_lqd_consign ON ic_lqd (consignrecpid);
CREATE INDEX ix_ic_lqd_date ON ic_lqd (pk_corp, lqrq);

-- Picked-up lines; a deposit line is drawn on at most once per pick-up voucher.
CREATE TABLE ic_lqddetail (
    recpid          varchar(40)  COLLATE NOCASE NOT NULL,
    lqdmxid         varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    jcdmxid         varchar(40)  COLLATE NOCASE NOT NULL,
    lqnumber        decimal(19,4),
    remark          varchar(200) COLLATE NOCASE,
    pk_corp         char(4)      COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_ic_lqddetail_line ON ic_lqddetail (recpid, jcdmxid);
CREATE INDEX ix_ic_lqddetail_jcdmxid ON ic_lqddetail (jcdmxid);

------------------------------------------------------------------------------------------
-- Purchase inbound vouchers and stock
------------------------------------------------------------------------------------------

-- Inbound vouchers (采购入库单, recptypecode "H4"; "H6" for the linked voucher of a direct
-- inbound, which names its source in sourrecpid). status: 2 or less entered, 3 signed,
-- 4 audited. auditor/auditordate are the signer and sign date, register/accountdate the
-- auditor and audit date. transflag "Y" marks a red (return) voucher.
CREATE TABLE ic_recp (
    recpid            varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp           char(4)      COLLATE NOCASE NOT NULL,
    biztype           varchar(20)  COLLATE NOCASE,
    recptypecode      char(2)      COLLATE NOCASE,
    recpcode          varchar(40)  COLLATE NOCASE,
    recpdate          char(10)     COLLATE NOCASE,
    pk_whscode        varchar(40)  COLLATE NOCASE,
    pk_deptcode       varchar(40)  COLLATE NOCASE,
    employeecode      varchar(40)  COLLATE NOCASE,
    pk_vcid           varchar(40)  COLLATE NOCASE,
    pk_payment        varchar(40)  COLLATE NOCASE,
    invtype           varchar(20)  COLLATE NOCASE,
    operator          varchar(25)  COLLATE NOCASE,
    operatordate      char(10)     COLLATE NOCASE,
    auditor           varchar(25)  COLLATE NOCASE,
    auditordate       char(10)     COLLATE NOCASE,
    register          varchar(25)  COLLATE NOCASE,
    accountdate       char(10)     COLLATE NOCASE,
    status            smallint     DEFAULT 0,
    transflag         char(1)      COLLATE NOCASE DEFAULT 'N',
    rdflag            char(1)      COLLATE NOCASE,
    invno             varchar(40)  COLLATE NOCASE,
    discount          decimal(19,4),
    taxrate           decimal(19,4),
    taxmny            money,
    taxpricemny       money,
    paydate           char(10)     COLLATE NOCASE,
    billno            varchar(40)  COLLATE NOCASE,
    paymny            money,
    freecustflag      char(1)      COLLATE NOCASE DEFAULT 'N',
    directnessincflag char(1)      COLLATE NOCASE DEFAULT 'N',
    sourrecpid        varchar(40)  COLLATE NOCASE,
    remarks           varchar(255) COLLATE NOCASE
);
CREATE INDEX ix_ic_recp_recpcode ON ic_recp (recpcode);
CREATE INDEX ix_ic_recp_recpdate ON ic_recp (pk_corp, recpdate);
CREATE INDEX ix_ic_recp_sour ON ic_recp (sourrecpid);

-- Inbound lines. innum is the quantity in the item's base unit, inassnum in the line's
-- unit (asunitcode); orderdetailid points at the purchase order line.
CREATE TABLE ic_recpdetail (
    recpdetailid    varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    recpid          varchar(40)  COLLATE NOCASE NOT NULL,
    pk_corp         char(4)      COLLATE NOCASE,
    rowno           int,
    pk_whscode      varchar(40)  COLLATE NOCASE,
    pk_item         varchar(40)  COLLATE NOCASE,
    batch           varchar(40)  COLLATE NOCASE,
    validate        char(10)     COLLATE NOCASE,
    asunitcode      varchar(10)  COLLATE NOCASE,
    innum           decimal(19,4),
    inassnum        decimal(19,4),
    ts              decimal(19,4),
    price           decimal(19,4),
    mny             money,
    maxcgprice      decimal(19,4),
    islargess       char(1)      COLLATE NOCASE DEFAULT 'N',
    itemdisrate     decimal(19,4),
    taxrate         decimal(19,4),
    taxprice        decimal(19,4),
    taxmny          money,
    summny          money,
    discountmny     money,
    price2          decimal(19,4),
    mny2            money,
    difmny          money,
    orderno         varchar(40)  COLLATE NOCASE,
    orderdetailid   varchar(40)  COLLATE NOCASE,
    rowremarks      varchar(255) COLLATE NOCASE
);
CREATE INDEX ix_ic_recpdetail_recpid ON ic_recpdetail (recpid, rowno);

-- Stock by company, warehouse, item and batch.
CREATE TABLE ic_whsnumber_fact (
    pk_corp         char(4)      COLLATE NOCASE NOT NULL,
    pk_whscode      varchar(40)  COLLATE NOCASE NOT NULL,
    pk_item         varchar(40)  COLLATE NOCASE NOT NULL,
    batchid         varchar(40)  COLLATE NOCASE,
    number          decimal(19,4)
);
CREATE INDEX ix_ic_whsnumber_fact ON ic_whsnumber_fact (pk_whscode, pk_item);

-- Purchase order lines (the inbound voucher's orderdetailid); innum is the quantity
-- received so far.
CREATE TABLE po_orderdetail (
    purorderdetailid varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp          char(4)      COLLATE NOCASE,
    purorderid       varchar(40)  COLLATE NOCASE,
    orderno          varchar(40)  COLLATE NOCASE,
    pk_item          varchar(40)  COLLATE NOCASE,
    number           decimal(19,4),
    price            decimal(19,4),
    innum            decimal(19,4)
);

------------------------------------------------------------------------------------------
-- Restaurant checkouts (history of the front office)
------------------------------------------------------------------------------------------

-- Settled checkouts (收银单), found by cashnum.
CREATE TABLE so_shopping (
    pk_cash         varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE,
    cashnum         varchar(40)  COLLATE NOCASE,
    cashtime        char(19)     COLLATE NOCASE,
    guestname       varchar(255) COLLATE NOCASE,
    conmoney        money,
    discount        money,
    premoney        money,
    dismant         money,
    accmoney        money,
    serfeemoney     money,
    othmoney        money,
    resmoney        money,
    invaddmoney     money
);
CREATE INDEX ix_so_shopping_cashnum ON so_shopping (cashnum);

-- Payment lines of a checkout.
CREATE TABLE so_shopping_b (
    pk_cash_b       varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_cash         varchar(40)  COLLATE NOCASE NOT NULL,
    paymentcode     varchar(20)  COLLATE NOCASE,
    money           money,
    cardno          varchar(40)  COLLATE NOCASE,
    bank            varchar(50)  COLLATE NOCASE,
    accounts        varchar(50)  COLLATE NOCASE
);
CREATE INDEX ix_so_shopping_b_cash ON so_shopping_b (pk_cash);

-- Bookings (预订单).
CREATE TABLE so_engage (
    pk_engage       varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp         char(4)      COLLATE NOCASE,
    engage_code     varchar(40)  COLLATE NOCASE,
    engagetime      char(19)     COLLATE NOCASE,
    guestname       varchar(50)  COLLATE NOCASE
);

-- Consumption accounts (帐单) of a checkout, one per table or room.
-- paymoney = conmoney - premoney + othmoney + resmoney + serfeemoney - dismoney + dismantissa.
CREATE TABLE so_consume_account_his (
    pk_consume_account   varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_corp              char(4)      COLLATE NOCASE,
    pk_cash              varchar(40)  COLLATE NOCASE,
    consume_accountnum   varchar(40)  COLLATE NOCASE,
    pk_res               varchar(40)  COLLATE NOCASE,
    handbrand            varchar(20)  COLLATE NOCASE,
    isengage             char(1)      COLLATE NOCASE DEFAULT 'N',
    ismainaccount        char(1)      COLLATE NOCASE DEFAULT 'Y',
    pk_mainaccount       varchar(40)  COLLATE NOCASE,
    pk_engage            varchar(40)  COLLATE NOCASE,
    pk_guest             varchar(40)  COLLATE NOCASE,
    guestname            varchar(50)  COLLATE NOCASE,
    pk_guesttype         varchar(40)  COLLATE NOCASE,
    earnest              money,
    guestcou             int,
    pk_record            varchar(40)  COLLATE NOCASE,
    opentime             char(19)     COLLATE NOCASE,
    stacode              varchar(20)  COLLATE NOCASE,
    pk_record_enter      varchar(40)  COLLATE NOCASE,
    pk_record_discount   varchar(40)  COLLATE NOCASE,
    pk_record_close      varchar(40)  COLLATE NOCASE,
    closetime            char(19)     COLLATE NOCASE,
    clostacode           varchar(20)  COLLATE NOCASE,
    pk_record_cash       varchar(40)  COLLATE NOCASE,
    cashtime             char(19)     COLLATE NOCASE,
    cashsta              varchar(20)  COLLATE NOCASE,
    pk_record_cancel     varchar(40)  COLLATE NOCASE,
    pk_record_cancashope varchar(40)  COLLATE NOCASE,
    canacctime           char(19)     COLLATE NOCASE,
    cancashtime          char(19)     COLLATE NOCASE,
    canaccreason         varchar(100) COLLATE NOCASE,
    cancashreason        varchar(100) COLLATE NOCASE,
    accstate             varchar(10)  COLLATE NOCASE,
    acctype              varchar(10)  COLLATE NOCASE,
    discount             float,
    pk_disscheme         varchar(40)  COLLATE NOCASE,
    dismoney             money,
    dismantissa          money,
    isaccserfee          char(1)      COLLATE NOCASE DEFAULT 'N',
    serfeemoney          money,
    conmoney             money,
    premoney             money,
    resmoney             money,
    othmoney             money,
    paymoney             money,
    mantissamoney        money,
    ishand               char(1)      COLLATE NOCASE DEFAULT 'N',
    clscode              varchar(20)  COLLATE NOCASE,
    invnumber            varchar(40)  COLLATE NOCASE,
    invmoney             money,
    invaddmoney          money,
    pk_record_sale       varchar(40)  COLLATE NOCASE,
    pk_record_waiter     varchar(40)  COLLATE NOCASE,
    remarks              varchar(255) COLLATE NOCASE,
    isprint              char(1)      COLLATE NOCASE DEFAULT 'N',
    bizcode              varchar(40)  COLLATE NOCASE,
    cardno               varchar(40)  COLLATE NOCASE,
    def1                 varchar(50)  COLLATE NOCASE,
    def2                 varchar(50)  COLLATE NOCASE,
    def3                 varchar(50)  COLLATE NOCASE,
    def4                 varchar(50)  COLLATE NOCASE,
    def5                 varchar(50)  COLLATE NOCASE,
    def6                 varchar(50)  COLLATE NOCASE,
    def7                 varchar(50)  COLLATE NOCASE,
    def8                 varchar(50)  COLLATE NOCASE,
    def9                 varchar(50)  COLLATE NOCASE,
    def10                varchar(50)  COLLATE NOCASE
);
CREATE INDEX ix_so_consume_account_his_cash ON so_consume_account_his (pk_cash);

-- Items consumed on an account. consource ends in 0 ordered, 1 added, 2 returned,
-- 4 given away, 5 added as a gift.
CREATE TABLE so_consume_his (
    pk_consume             varchar(40)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    pk_consume_account     varchar(40)  COLLATE NOCASE NOT NULL,
    pk_consume_account_sou varchar(40)  COLLATE NOCASE,
    pk_soures              varchar(40)  COLLATE NOCASE,
    consumenum             varchar(40)  COLLATE NOCASE,
    pkcons                 varchar(40)  COLLATE NOCASE,
    pk_grcons              varchar(40)  COLLATE NOCASE,
    grname                 varchar(50)  COLLATE NOCASE,
    amount                 decimal(19,4),
    canamount              decimal(19,4),
    conamount              decimal(19,4),
    oveamount              decimal(19,4),
    price                  decimal(19,4),
    discount               float,
    unitcode               varchar(10)  COLLATE NOCASE,
    summomney              money,
    serfeemoney            money,
    addmoney               money,
    consource              varchar(10)  COLLATE NOCASE,
    remarks                varchar(255) COLLATE NOCASE,
    ordtime                char(19)     COLLATE NOCASE,
    begintime              char(19)     COLLATE NOCASE,
    contime                char(19)     COLLATE NOCASE,
    timeaffirm             char(1)      COLLATE NOCASE,
    pk_record_order        varchar(40)  COLLATE NOCASE,
    ordsta                 varchar(10)  COLLATE NOCASE,
    pk_record              varchar(40)  COLLATE NOCASE,
    pk_res                 varchar(40)  COLLATE NOCASE,
    issp                   char(1)      COLLATE NOCASE DEFAULT 'N',
    isshare                char(1)      COLLATE NOCASE DEFAULT 'N',
    isover                 char(1)      COLLATE NOCASE DEFAULT 'N',
    canreason              varchar(100) COLLATE NOCASE,
    pk_record_cancel       varchar(40)  COLLATE NOCASE,
    pk_record_can          varchar(40)  COLLATE NOCASE,
    pk_record_present      varchar(40)  COLLATE NOCASE,
    pk_record_updamount    varchar(40)  COLLATE NOCASE,
    isaccupdprice          char(1)      COLLATE NOCASE DEFAULT 'N',
    pk_record_updprice     varchar(40)  COLLATE NOCASE,
    isprint                char(1)      COLLATE NOCASE DEFAULT 'N',
    istitleprint           char(1)      COLLATE NOCASE DEFAULT 'N',
    ismend                 char(1)      COLLATE NOCASE DEFAULT 'N',
    mendegree              varchar(20)  COLLATE NOCASE,
    istransfer             char(1)      COLLATE NOCASE DEFAULT 'N',
    pk_record_tran         varchar(40)  COLLATE NOCASE,
    prtcode                varchar(20)  COLLATE NOCASE,
    isselect               char(1)      COLLATE NOCASE DEFAULT 'N'
);
CREATE INDEX ix_so_consume_his_account ON so_consume_his (pk_consume_account, ordtime);
