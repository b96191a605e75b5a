-- Demo companies for arap-server --demo.
--
-- 0001 明珠大酒店 (the demo company: hotel with restaurant, banquet hall, rooms)
-- 0002 翠湖宾馆   (a second company, so that company filters are visible)
--
-- Every date is relative to the day the database is created, so the data always looks
-- recent. Voucher numbers follow the server's scheme (type + yyyymmdd + sequence).
-- Amounts that the system derives from other rows (settled amounts, receipt and payment
-- totals, the detail ledgers, checkout totals, inbound totals, picked-up quantities) are
-- computed from those rows at the end of each section, so they are consistent by
-- construction.

INSERT OR REPLACE INTO bd_ischain (id, ischaincorp) VALUES (1, 'N');

------------------------------------------------------------------------------------------
-- System database: companies, operators, product functions
------------------------------------------------------------------------------------------

INSERT INTO sys_company (pk_corp, corpcode, corpname, pk_headcorp, sealflag) VALUES
    ('0001', '0001', '明珠大酒店', NULL, 'N'),
    ('0002', '0002', '翠湖宾馆', NULL, 'N');

INSERT INTO pub_operator (operatorid, name, sealflag) VALUES
    ('demo', '演示用户', 'N'),
    ('lihong', '李红', 'N');

INSERT INTO sys_productjoinfun (pk_product, funid, fun_name) VALUES
    ('ARAP', '70300505', '应收单'),
    ('ARAP', '70300510', '应付单'),
    ('ARAP', '70300515', '收款单'),
    ('ARAP', '70300520', '付款单'),
    ('ARAP', '70300525', '寄存单'),
    ('ARAP', '70300530', '领取单'),
    ('ARAP', '70201005', '采购入库单');

------------------------------------------------------------------------------------------
-- System parameters and closed months
------------------------------------------------------------------------------------------

INSERT INTO pub_sysinit (pk_corp, initcode, initname, initvalue) VALUES
    ('0001', 'ARAP_AUTOACC', '签字后自动审核', 'N'),
    ('0001', 'ARAP_AUTOCHECK', '保存后自动审核', 'N'),
    ('0001', 'ARAP_IscgPrice', '按采购价入库', 'N'),
    ('0001', 'ARAP_H4_CGANDTH', '采购与退货分单', 'N'),
    ('0001', 'ARAP_Showts', '显示条数', 'Y'),
    ('0001', 'ARAP_outwhshint', '库存不足时提示', 'Y'),
    ('0001', 'SCM_IC_whsnumber_fact', '按批次记录现存量', 'Y'),
    ('0001', 'ARAP_CanOutLq', '允许超过有效期领取', 'N'),
    ('0002', 'ARAP_AUTOACC', '签字后自动审核', 'N'),
    ('0002', 'ARAP_AUTOCHECK', '保存后自动审核', 'N'),
    ('0002', 'ARAP_IscgPrice', '按采购价入库', 'N'),
    ('0002', 'ARAP_H4_CGANDTH', '采购与退货分单', 'Y'),
    ('0002', 'ARAP_Showts', '显示条数', 'N'),
    ('0002', 'ARAP_outwhshint', '库存不足时提示', 'N'),
    ('0002', 'SCM_IC_whsnumber_fact', '按批次记录现存量', 'N'),
    ('0002', 'ARAP_CanOutLq', '允许超过有效期领取', 'Y');

-- The month before last is closed (its last day is the closing date).
INSERT INTO ic_yj (pk_yj, pk_corp, yjmonth, endrq, operator, operatedate) VALUES
    ('0001YJ01', '0001',
     strftime('%Y-%m', 'now', 'localtime', 'start of month', '-1 month', '-1 day'),
     date('now', 'localtime', 'start of month', '-1 month', '-1 day') || ' 00:00:00',
     'demo',
     date('now', 'localtime', 'start of month', '-1 month', '+2 day') || ' 17:30:00');

------------------------------------------------------------------------------------------
-- Master data of 0001
------------------------------------------------------------------------------------------

INSERT INTO bd_vctype (pk_vctype, pk_corp, vctypecode, vctypename, fathervctypecode, sealflag) VALUES
    ('0001VT01', '0001', '01', '客户', NULL, 'N'),
    ('0001VT0101', '0001', '0101', '协议单位', '0001VT01', 'N'),
    ('0001VT0102', '0001', '0102', '散客挂账', '0001VT01', 'N'),
    ('0001VT02', '0001', '02', '供应商', NULL, 'N'),
    ('0001VT0201', '0001', '0201', '食品原料', '0001VT02', 'N'),
    ('0001VT0202', '0001', '0202', '酒水饮料', '0001VT02', 'N');

INSERT INTO bd_vendorclient (pk_vc, pk_corp, vccode, vcmnecode, vcname, pk_vctype, vcflag, linkman, phone, address, sealflag) VALUES
    ('0001VC01', '0001', '0101001', 'HYKJ', '华远科技有限公司', '0001VT0101', 'C', '刘总', '0571-88012345', '文三路188号', 'N'),
    ('0001VC02', '0001', '0101002', 'SLYJ', '市旅游局', '0001VT0101', 'C', '陈主任', '0571-87065432', '延安路1号', 'N'),
    ('0001VC03', '0001', '0101003', 'DFGL', '东方国际旅行社', '0001VT0101', 'C', '赵经理', '0571-85123456', '湖滨路66号', 'N'),
    ('0001VC04', '0001', '0102001', 'WJG', '王建国', '0001VT0102', 'C', '王建国', '13905711234', NULL, 'N'),
    ('0001VC05', '0001', '0201001', 'LYSC', '绿源蔬菜配送中心', '0001VT0201', 'V', '周师傅', '0571-86543210', '农副产品物流中心A区', 'N'),
    ('0001VC06', '0001', '0201002', 'HFSC', '海丰水产批发行', '0001VT0201', 'V', '林老板', '13867451234', '水产市场B12', 'N'),
    ('0001VC07', '0001', '0202001', 'JZJY', '金樽酒业有限公司', '0001VT0202', 'V', '孙经理', '0571-89876543', '酒类批发市场3号', 'N'),
    ('0001VC08', '0001', '0202002', 'QQYS', '清泉饮用水公司', '0001VT0202', 'V', '吴师傅', '0571-82233445', '西溪路520号', 'N'),
    ('0001VC09', '0001', '0101004', 'XHSY', '新华书店(已停用)', '0001VT0101', 'C', NULL, NULL, NULL, 'Y');

INSERT INTO bd_depttype (pk_depttype, pk_corp, depttypecode, depttypename, fatherdepttypecode, sealflag) VALUES
    ('0001DT01', '0001', '01', '营业部门', NULL, 'N'),
    ('0001DT0101', '0001', '0101', '餐饮', '0001DT01', 'N'),
    ('0001DT0102', '0001', '0102', '客房', '0001DT01', 'N'),
    ('0001DT02', '0001', '02', '职能部门', NULL, 'N');

INSERT INTO bd_dept (pk_dept, pk_corp, deptcode, deptmnecode, deptname, pk_depttype, sealflag) VALUES
    ('0001DP01', '0001', '01', 'ZCT', '中餐厅', '0001DT0101', 'N'),
    ('0001DP02', '0001', '02', 'YHT', '宴会厅', '0001DT0101', 'N'),
    ('0001DP03', '0001', '03', 'KFB', '客房部', '0001DT0102', 'N'),
    ('0001DP04', '0001', '04', 'CWB', '财务部', '0001DT02', 'N'),
    ('0001DP05', '0001', '05', 'CGB', '采购部', '0001DT02', 'N');

INSERT INTO bd_employeetype (pk_employeetype, pk_corp, employeetypecode, employeetypename, fatheremployeetypecode, sealflag) VALUES
    ('0001ET01', '0001', '01', '管理人员', NULL, 'N'),
    ('0001ET02', '0001', '02', '服务人员', NULL, 'N');

INSERT INTO bd_employee (pk_record, pk_corp, code, mnecode, name, pk_employeetype, pk_dept, sex, sealflag) VALUES
    ('0001EM01', '0001', '001', 'LM', '李明', '0001ET01', '0001DP04', '男', 'N'),
    ('0001EM02', '0001', '002', 'ZL', '张丽', '0001ET02', '0001DP01', '女', 'N'),
    ('0001EM03', '0001', '003', 'WF', '王芳', '0001ET02', '0001DP02', '女', 'N'),
    ('0001EM04', '0001', '004', 'ZQ', '赵强', '0001ET01', '0001DP05', '男', 'N'),
    ('0001EM05', '0001', '005', 'CJ', '陈静', '0001ET02', '0001DP03', '女', 'N');

-- Payment types 2 (挂账), 6 (会员卡) and 11 (免单) are never offered on receipts and payments.
INSERT INTO bd_payment (pk_corp, paymentcode, paymentname, paymenttype, sealflag) VALUES
    ('0001', '01', '现金', 0, 'N'),
    ('0001', '02', '支票', 1, 'N'),
    ('0001', '03', '银行转账', 3, 'N'),
    ('0001', '04', '挂账', 2, 'N'),
    ('0001', '05', '会员卡', 6, 'N'),
    ('0001', '06', '免单', 11, 'N'),
    ('0001', '07', '微信支付', 4, 'N'),
    ('0001', '08', '支付宝', 5, 'N');

INSERT INTO bd_unit (pk_corp, unitcode, unitname, scalefactor, propertygroup, unitrule, timelength) VALUES
    ('0001', '01', '个', 1, NULL, 'N', NULL),
    ('0001', '02', '瓶', 1, NULL, 'N', NULL),
    ('0001', '03', '箱', 24, NULL, 'N', NULL),
    ('0001', '04', '斤', 1, NULL, 'N', NULL),
    ('0001', '05', '公斤', 2, NULL, 'N', NULL),
    ('0001', '06', '份', 1, NULL, 'N', NULL),
    ('0001', '07', '盒', 1, NULL, 'N', NULL),
    ('0001', '08', '条', 10, NULL, 'N', NULL),
    ('0001', '09', '小时', 1, NULL, 'Y', 60);

INSERT INTO bd_unitchange (pk_corp, unitcode, unitcode2, rate) VALUES
    ('0001', '03', '02', 24),
    ('0001', '05', '04', 2),
    ('0001', '08', '07', 10);

INSERT INTO bd_itemtype (pk_itemtype, pk_corp, itemtypecode, itemtypename, parentitemtype, itemtypelev, sealflag) VALUES
    ('0001IT01', '0001', '01', '食品原料', NULL, 1, 'N'),
    ('0001IT0101', '0001', '0101', '蔬菜', '0001IT01', 2, 'N'),
    ('0001IT0102', '0001', '0102', '水产', '0001IT01', 2, 'N'),
    ('0001IT0103', '0001', '0103', '肉禽', '0001IT01', 2, 'N'),
    ('0001IT02', '0001', '02', '酒水', NULL, 1, 'N'),
    ('0001IT0201', '0001', '0201', '白酒', '0001IT02', 2, 'N'),
    ('0001IT0202', '0001', '0202', '饮料', '0001IT02', 2, 'N');

INSERT INTO bd_item (pk_item, pk_corp, itemcode, itemmnecode, itemname, itemsp, pk_itemtype, unitcode, codebars, MaxLevel, MinLevel, planprice, isnegallowed, isnoconallowed, sealflag) VALUES
    ('0001IM01', '0001', '010101', 'XLH', '西兰花', '一级', '0001IT0101', '04', NULL, 500, 50, 60, NULL, 'N', 'N'),
    ('0001IM02', '0001', '010102', 'DBC', '大白菜', '一级', '0001IT0101', '04', NULL, 800, 100, 100, NULL, 'N', 'N'),
    ('0001IM03', '0001', '010201', 'LY', '鲈鱼', '鲜活 500g以上', '0001IT0102', '04', NULL, 200, 20, 30, NULL, 'N', 'N'),
    ('0001IM04', '0001', '010202', 'JWX', '基围虾', '鲜活', '0001IT0102', '04', NULL, 100, 10, 15, NULL, 'N', 'N'),
    ('0001IM05', '0001', '010301', 'ZLJ', '猪里脊', '冷鲜', '0001IT0103', '05', NULL, 150, 20, 30, NULL, 'N', 'N'),
    ('0001IM06', '0001', '020101', 'WLY', '五粮液', '52度 500ml', '0001IT0201', '02', '6901382080017', 60, 6, 12, NULL, 'N', 'N'),
    ('0001IM07', '0001', '020102', 'MT', '茅台飞天', '53度 500ml', '0001IT0201', '02', '6902952880294', 24, 3, 6, NULL, 'N', 'N'),
    ('0001IM08', '0001', '020201', 'NFSQ', '农夫山泉', '550ml', '0001IT0202', '02', '6921168509256', 960, 96, 240, NULL, 'N', 'N'),
    ('0001IM09', '0001', '020202', 'KKKL', '可口可乐', '330ml', '0001IT0202', '02', '6954767410388', 720, 72, 144, NULL, 'N', 'N');

INSERT INTO bd_whstype (pk_WhsType, pk_corp, whsTypeCode, whsTypeName, fatherWhstypecode, sealflag) VALUES
    ('0001WT01', '0001', '01', '原料库', NULL, 'N'),
    ('0001WT02', '0001', '02', '酒水库', NULL, 'N');

INSERT INTO bd_whs (pk_whs, pk_corp, whscode, whsmnecode, whsname, pk_whstype, sealflag) VALUES
    ('0001WH01', '0001', '01', 'ZSPK', '主食品库', '0001WT01', 'N'),
    ('0001WH02', '0001', '02', 'LDK', '冷冻库', '0001WT01', 'N'),
    ('0001WH03', '0001', '03', 'JSK', '酒水库', '0001WT02', 'N'),
    ('0001WH04', '0001', '04', 'JCK', '旧仓库(已封存)', '0001WT01', 'Y');

INSERT INTO bd_constype (pk_constype, pk_corp, constypecode, constypename, fatherconstypecode, sealflag) VALUES
    ('0001CT01', '0001', '01', '酒水', NULL, 'N'),
    ('0001CT0101', '0001', '0101', '白酒', '0001CT01', 'N'),
    ('0001CT0102', '0001', '0102', '红酒', '0001CT01', 'N'),
    ('0001CT0103', '0001', '0103', '啤酒饮料', '0001CT01', 'N'),
    ('0001CT02', '0001', '02', '菜品', NULL, 'N'),
    ('0001CT0201', '0001', '0201', '热菜', '0001CT02', 'N'),
    ('0001CT0202', '0001', '0202', '凉菜', '0001CT02', 'N'),
    ('0001CT03', '0001', '03', '烟草', NULL, 'N');

INSERT INTO bd_cons (pkcons, pk_corp, conscode, consmnecode, consname, pk_constype, unitcode, saleprice, maxdiscount, ispresent, sealflag) VALUES
    ('0001CS01', '0001', '0101001', 'WLY', '五粮液', '0001CT0101', '02', 968, 90, 'N', 'N'),
    ('0001CS02', '0001', '0101002', 'MT', '茅台', '0001CT0101', '02', 1680, 100, 'N', 'N'),
    ('0001CS03', '0001', '0102001', 'CCGH', '长城干红', '0001CT0102', '02', 198, 80, 'N', 'N'),
    ('0001CS04', '0001', '0102002', 'ZYJBN', '张裕解百纳', '0001CT0102', '02', 268, 80, 'N', 'N'),
    ('0001CS05', '0001', '0103001', 'QDPJ', '青岛啤酒', '0001CT0103', '02', 8, 100, 'Y', 'N'),
    ('0001CS06', '0001', '0201001', 'QZLY', '清蒸鲈鱼', '0001CT0201', '06', 168, 80, 'N', 'N'),
    ('0001CS07', '0001', '0201002', 'GBJD', '宫保鸡丁', '0001CT0201', '06', 48, 80, 'N', 'N'),
    ('0001CS08', '0001', '0202001', 'LBHG', '凉拌黄瓜', '0001CT0202', '06', 18, 80, 'Y', 'N'),
    ('0001CS09', '0001', '0301001', 'ZHYC', '中华香烟', '0001CT03', '07', 75, 100, 'N', 'N');

INSERT INTO bd_guest (pk_guest, pk_corp, guestcode, guestmnecode, guestname, sex, mobile, company, sealflag) VALUES
    ('0001GU01', '0001', 'G0001', 'LDM', '刘德明', '男', '13800138001', '华远科技有限公司', 'N'),
    ('0001GU02', '0001', 'G0002', 'ZXM', '周晓梅', '女', '13800138002', NULL, 'N'),
    ('0001GU03', '0001', 'G0003', 'SZQ', '孙志强', '男', '13800138003', '东方国际旅行社', 'N'),
    ('0001GU04', '0001', 'G0004', 'WP', '吴佩', '女', '13800138004', NULL, 'N');

INSERT INTO vip_cardvip (pk_cardvip, pk_corp, cardno, pk_guest, portnum, cardlevel, validdate) VALUES
    ('0001VP01', '0001', 'VIP0001', '0001GU01', '13800138001', '金卡', date('now', 'localtime', '+1 year')),
    ('0001VP02', '0001', 'VIP0002', '0001GU02', '13800138002', '银卡', date('now', 'localtime', '+1 year')),
    ('0001VP03', '0001', 'VIP0003', '0001GU04', '0571-86001234', '银卡', date('now', 'localtime', '+6 month'));

INSERT INTO bd_prt (pk_corp, prtcode, prtname) VALUES
    ('0001', '01', '热菜打印机'),
    ('0001', '02', '凉菜打印机'),
    ('0001', '03', '吧台打印机');

INSERT INTO bd_res (pk_res, pk_corp, rescode, resname, pk_restype, seatcount) VALUES
    ('0001RS01', '0001', '101', '牡丹厅', '包厢', 12),
    ('0001RS02', '0001', '102', '芙蓉厅', '包厢', 10),
    ('0001RS03', '0001', 'A01', '大厅1号桌', '大厅', 6);

INSERT INTO bd_cashcls (pk_corp, clscode, clsname) VALUES
    ('0001', '01', '早班'),
    ('0001', '02', '中班'),
    ('0001', '03', '晚班');

------------------------------------------------------------------------------------------
-- Master data of 0002
------------------------------------------------------------------------------------------

INSERT INTO bd_vctype (pk_vctype, pk_corp, vctypecode, vctypename, fathervctypecode, sealflag) VALUES
    ('0002VT01', '0002', '01', '客户', NULL, 'N'),
    ('0002VT02', '0002', '02', '供应商', NULL, 'N');

INSERT INTO bd_vendorclient (pk_vc, pk_corp, vccode, vcmnecode, vcname, pk_vctype, vcflag, linkman, phone, address, sealflag) VALUES
    ('0002VC01', '0002', '01001', 'XHYH', '兴华银行湖滨支行', '0002VT01', 'C', '钱行长', '0571-87001122', '湖滨路8号', 'N'),
    ('0002VC02', '0002', '01002', 'QYJY', '青苑教育培训中心', '0002VT01', 'C', '郑老师', '0571-87003344', '学院路99号', 'N'),
    ('0002VC03', '0002', '02001', 'HXBC', '湖鲜布草洗涤公司', '0002VT02', 'V', '冯经理', '0571-87005566', '工业园区7号', 'N');

INSERT INTO bd_depttype (pk_depttype, pk_corp, depttypecode, depttypename, fatherdepttypecode, sealflag) VALUES
    ('0002DT01', '0002', '01', '营业部门', NULL, 'N');

INSERT INTO bd_dept (pk_dept, pk_corp, deptcode, deptmnecode, deptname, pk_depttype, sealflag) VALUES
    ('0002DP01', '0002', '01', 'QT', '前台', '0002DT01', 'N'),
    ('0002DP02', '0002', '02', 'CT', '餐厅', '0002DT01', 'N');

INSERT INTO bd_employee (pk_record, pk_corp, code, mnecode, name, pk_employeetype, pk_dept, sex, sealflag) VALUES
    ('0002EM01', '0002', '001', 'HM', '何敏', NULL, '0002DP01', '女', 'N'),
    ('0002EM02', '0002', '002', 'GW', '郭伟', NULL, '0002DP02', '男', 'N');

INSERT INTO bd_payment (pk_corp, paymentcode, paymentname, paymenttype, sealflag) VALUES
    ('0002', '01', '现金', 0, 'N'),
    ('0002', '02', '银行转账', 3, 'N'),
    ('0002', '03', '挂账', 2, 'N'),
    ('0002', '04', '会员卡', 6, 'N'),
    ('0002', '05', '免单', 11, 'N');

INSERT INTO bd_unit (pk_corp, unitcode, unitname, scalefactor, propertygroup, unitrule, timelength) VALUES
    ('0002', '01', '瓶', 1, NULL, 'N', NULL),
    ('0002', '02', '份', 1, NULL, 'N', NULL),
    ('0002', '03', '件', 1, NULL, 'N', NULL);

INSERT INTO bd_constype (pk_constype, pk_corp, constypecode, constypename, fatherconstypecode, sealflag) VALUES
    ('0002CT01', '0002', '01', '酒水', NULL, 'N'),
    ('0002CT02', '0002', '02', '行李物品', NULL, 'N');

INSERT INTO bd_cons (pkcons, pk_corp, conscode, consmnecode, consname, pk_constype, unitcode, saleprice, maxdiscount, ispresent, sealflag) VALUES
    ('0002CS01', '0002', '01001', 'HJ', '黄酒', '0002CT01', '01', 58, 100, 'N', 'N'),
    ('0002CS02', '0002', '02001', 'XLX', '行李箱', '0002CT02', '03', 0, 100, 'N', 'N');

INSERT INTO bd_guest (pk_guest, pk_corp, guestcode, guestmnecode, guestname, sex, mobile, company, sealflag) VALUES
    ('0002GU01', '0002', 'G0001', 'TJ', '唐杰', '男', '13900139001', NULL, 'N');

INSERT INTO vip_cardvip (pk_cardvip, pk_corp, cardno, pk_guest, portnum, cardlevel, validdate) VALUES
    ('0002VP01', '0002', 'CH0001', '0002GU01', '13900139001', '普通卡', date('now', 'localtime', '+1 year'));

------------------------------------------------------------------------------------------
-- Receivables and receipts
------------------------------------------------------------------------------------------
-- 0001: AR01 fully received by two audited receipts; AR02 partly received (one audited,
-- one unaudited receipt) with a discount; AR03 audited and open; AR04 and AR05 come from
-- restaurant checkouts (numbers = checkout numbers), AR04 partly received, AR05 fully
-- received, both by unaudited receipts; AR06-AR08 entered; AR09 settled by its discount alone.
-- Makers of receivables are user codes; of receipts, names.

INSERT INTO pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, bizcode, pk_vc, pk_dept, pk_employee,
                      recpdate, mny, maturedate, factrecpcode, operator, operatordate,
                      status, auditor, auditordate, remarks, discount, write_record, assure_record) VALUES
    ('0001AR01', '0001', 'R3' || strftime('%Y%m%d', 'now', 'localtime', '-20 day') || '0001', 'R3', '',
     '0001VC01', '0001DP02', '0001EM03',
     date('now', 'localtime', '-20 day'), 5800, date('now', 'localtime', '+10 day'), 'FP00231', 'demo',
     date('now', 'localtime', '-20 day'), 2, '演示用户', date('now', 'localtime', '-19 day'),
     '年会宴请 8桌', NULL, '刘德明', NULL),
    ('0001AR02', '0001', 'R3' || strftime('%Y%m%d', 'now', 'localtime', '-15 day') || '0001', 'R3', '',
     '0001VC02', '0001DP02', '0001EM03',
     date('now', 'localtime', '-15 day'), 12000, date('now', 'localtime', '+15 day'), 'FP00236', 'demo',
     date('now', 'localtime', '-15 day'), 2, '演示用户', date('now', 'localtime', '-14 day'),
     '旅游推介会会议餐', 500, '陈主任', '李明'),
    ('0001AR03', '0001', 'R3' || strftime('%Y%m%d', 'now', 'localtime', '-12 day') || '0001', 'R3', '',
     '0001VC03', '0001DP03', '0001EM05',
     date('now', 'localtime', '-12 day'), 3600, date('now', 'localtime', '+18 day'), NULL, 'lihong',
     date('now', 'localtime', '-12 day'), 2, '李红', date('now', 'localtime', '-11 day'),
     '团队住宿 6间2晚', NULL, '赵经理', NULL),
    ('0001AR04', '0001', 'SY' || strftime('%Y%m%d', 'now', 'localtime', '-8 day') || '0012', 'R3', 'SO',
     '0001VC04', '0001DP01', '0001EM02',
     date('now', 'localtime', '-8 day'), 1288, date('now', 'localtime', '+22 day'), NULL, 'lihong',
     date('now', 'localtime', '-8 day'), 2, '演示用户', date('now', 'localtime', '-7 day'),
     '牡丹厅挂账', NULL, '王建国', NULL),
    ('0001AR05', '0001', 'SY' || strftime('%Y%m%d', 'now', 'localtime', '-6 day') || '0005', 'R3', 'SO',
     '0001VC01', '0001DP01', '0001EM02',
     date('now', 'localtime', '-6 day'), 2000, date('now', 'localtime', '+24 day'), NULL, 'lihong',
     date('now', 'localtime', '-6 day'), 2, '演示用户', date('now', 'localtime', '-5 day'),
     '芙蓉厅、大厅挂账', NULL, '刘德明', NULL),
    ('0001AR06', '0001', 'R3' || strftime('%Y%m%d', 'now', 'localtime', '-3 day') || '0001', 'R3', '',
     '0001VC03', '0001DP03', '0001EM05',
     date('now', 'localtime', '-3 day'), 4500, date('now', 'localtime', '+27 day'), 'FP00250', 'demo',
     date('now', 'localtime', '-3 day'), 0, NULL, NULL,
     '团队住宿 10间', NULL, '赵经理', NULL),
    ('0001AR07', '0001', 'R3' || strftime('%Y%m%d', 'now', 'localtime', '-1 day') || '0001', 'R3', '',
     '0001VC02', '0001DP01', '0001EM02',
     date('now', 'localtime', '-1 day'), 980, date('now', 'localtime', '+29 day'), NULL, 'lihong',
     date('now', 'localtime', '-1 day'), 0, NULL, NULL,
     '工作餐', NULL, NULL, NULL),
    ('0001AR08', '0001', 'R3' || strftime('%Y%m%d', 'now', 'localtime') || '0001', 'R3', '',
     '0001VC01', '0001DP01', '0001EM02',
     date('now', 'localtime'), 1500, date('now', 'localtime', '+30 day'), NULL, 'demo',
     date('now', 'localtime'), 0, NULL, NULL,
     '商务午餐', NULL, NULL, NULL),
    ('0001AR09', '0001', 'R3' || strftime('%Y%m%d', 'now', 'localtime', '-25 day') || '0001', 'R3', '',
     '0001VC04', '0001DP01', '0001EM02',
     date('now', 'localtime', '-25 day'), 600, date('now', 'localtime', '+5 day'), NULL, 'demo',
     date('now', 'localtime', '-25 day'), 2, '演示用户', date('now', 'localtime', '-24 day'),
     '菜品投诉，经理批准全额折让', 600, '王建国', NULL),
    -- 0002: the same number as 0001's first receivable; numbers are unique per company only.
    ('0002AR01', '0002', 'R3' || strftime('%Y%m%d', 'now', 'localtime', '-20 day') || '0001', 'R3', '',
     '0002VC01', '0002DP01', '0002EM01',
     date('now', 'localtime', '-20 day'), 3200, date('now', 'localtime', '+10 day'), NULL, 'demo',
     date('now', 'localtime', '-20 day'), 2, '演示用户', date('now', 'localtime', '-20 day'),
     '员工培训住宿', NULL, NULL, NULL),
    ('0002AR02', '0002', 'R3' || strftime('%Y%m%d', 'now', 'localtime', '-4 day') || '0001', 'R3', '',
     '0002VC02', '0002DP02', '0002EM02',
     date('now', 'localtime', '-4 day'), 860, date('now', 'localtime', '+26 day'), NULL, 'demo',
     date('now', 'localtime', '-4 day'), 0, NULL, NULL,
     '培训午餐', NULL, NULL, NULL);

-- Receipts; mny is the sum of their settlements (computed below).
INSERT INTO pr_ar_gathering (pk_gathering, pk_corp, recpcode, vccptypecode, pk_vc, pk_dept, pk_employee,
                             recpdate, mny, pk_payment, factrecpcode, operator, operatordate,
                             status, auditor, auditordate, remarks) VALUES
    ('0001SK01', '0001', 'R5' || strftime('%Y%m%d', 'now', 'localtime', '-18 day') || '0001', 'R5',
     '0001VC01', '0001DP04', '0001EM01', date('now', 'localtime', '-18 day'), 0, '03', 'YH0018',
     '演示用户', date('now', 'localtime', '-18 day'), 2, '演示用户', date('now', 'localtime', '-17 day'), '年会宴请首付款'),
    ('0001SK02', '0001', 'R5' || strftime('%Y%m%d', 'now', 'localtime', '-10 day') || '0001', 'R5',
     '0001VC01', '0001DP04', '0001EM01', date('now', 'localtime', '-10 day'), 0, '01', NULL,
     '演示用户', date('now', 'localtime', '-10 day'), 2, '李红', date('now', 'localtime', '-10 day'), '年会宴请尾款'),
    ('0001SK03', '0001', 'R5' || strftime('%Y%m%d', 'now', 'localtime', '-9 day') || '0001', 'R5',
     '0001VC02', '0001DP04', '0001EM01', date('now', 'localtime', '-9 day'), 0, '02', 'ZP556301',
     '李红', date('now', 'localtime', '-9 day'), 2, '演示用户', date('now', 'localtime', '-8 day'), NULL),
    ('0001SK04', '0001', 'R5' || strftime('%Y%m%d', 'now', 'localtime', '-2 day') || '0001', 'R5',
     '0001VC02', '0001DP04', '0001EM01', date('now', 'localtime', '-2 day'), 0, '03', 'YH0031',
     '演示用户', date('now', 'localtime', '-2 day'), 0, NULL, NULL, NULL),
    ('0001SK05', '0001', 'R5' || strftime('%Y%m%d', 'now', 'localtime', '-1 day') || '0001', 'R5',
     '0001VC01', '0001DP04', '0001EM01', date('now', 'localtime', '-1 day'), 0, '07', NULL,
     '演示用户', date('now', 'localtime', '-1 day'), 0, NULL, NULL, NULL),
    ('0001SK06', '0001', 'R5' || strftime('%Y%m%d', 'now', 'localtime', '-2 day') || '0002', 'R5',
     '0001VC04', '0001DP01', '0001EM02', date('now', 'localtime', '-2 day'), 0, '01', NULL,
     '李红', date('now', 'localtime', '-2 day'), 0, NULL, NULL, '先还一部分'),
    ('0002SK01', '0002', 'R5' || strftime('%Y%m%d', 'now', 'localtime', '-18 day') || '0001', 'R5',
     '0002VC01', '0002DP01', '0002EM01', date('now', 'localtime', '-18 day'), 0, '02', NULL,
     '演示用户', date('now', 'localtime', '-18 day'), 0, NULL, NULL, NULL);

-- Settlements: the receipt's date, the receivable's business code.
INSERT INTO pr_gather_ar (id, pk_gathering, pk_ar_ar, mny, bizcode, recpdate)
SELECT s.column1, s.column2, s.column3, s.column4, a.bizcode, g.recpdate
  FROM (VALUES ('0001GA01', '0001SK01', '0001AR01', 3000),
               ('0001GA02', '0001SK02', '0001AR01', 2800),
               ('0001GA03', '0001SK03', '0001AR02', 5000),
               ('0001GA04', '0001SK04', '0001AR02', 2000),
               ('0001GA05', '0001SK06', '0001AR04', 288),
               ('0001GA06', '0001SK05', '0001AR05', 2000),
               ('0002GA01', '0002SK01', '0002AR01', 1200)) s
  JOIN pr_ar_ar a ON a.pk_ar_ar = s.column3
  JOIN pr_ar_gathering g ON g.pk_gathering = s.column2;

UPDATE pr_ar_gathering
   SET mny = (SELECT sum(g.mny) FROM pr_gather_ar g WHERE g.pk_gathering = pr_ar_gathering.pk_gathering)
 WHERE pk_gathering IN (SELECT pk_gathering FROM pr_gather_ar);

UPDATE pr_ar_ar
   SET balamny = (SELECT sum(g.mny) FROM pr_gather_ar g WHERE g.pk_ar_ar = pr_ar_ar.pk_ar_ar),
       gatheringmny = (SELECT sum(g.mny) FROM pr_gather_ar g WHERE g.pk_ar_ar = pr_ar_ar.pk_ar_ar),
       balamnyone = (SELECT g.mny FROM pr_gather_ar g WHERE g.pk_ar_ar = pr_ar_ar.pk_ar_ar
                      ORDER BY g.recpdate DESC, g.id DESC LIMIT 1),
       gatheringmnyone = (SELECT g.mny FROM pr_gather_ar g WHERE g.pk_ar_ar = pr_ar_ar.pk_ar_ar
                           ORDER BY g.recpdate DESC, g.id DESC LIMIT 1)
 WHERE pk_ar_ar IN (SELECT pk_ar_ar FROM pr_gather_ar);

-- Detail ledger: a row per audited receivable (balamny from audited receipts only, its
-- discount) and a row per audited receipt.
INSERT INTO pr_ar_ardetail (pk_ardetail, pk_corp, pk_recp, recptypecode, recpcode, pk_vc, recpdate,
                            mny, balamny, discount, auditor, auditordate)
SELECT a.pk_ar_ar || 'D', a.pk_corp, a.pk_ar_ar, a.recptypecode, a.recpcode, a.pk_vc, a.recpdate, a.mny,
       (SELECT coalesce(sum(g.mny), 0) FROM pr_gather_ar g
          JOIN pr_ar_gathering r ON r.pk_gathering = g.pk_gathering
         WHERE g.pk_ar_ar = a.pk_ar_ar AND r.status = 2),
       a.discount, a.auditor, a.auditordate
  FROM pr_ar_ar a WHERE a.status = 2;

INSERT INTO pr_ar_ardetail (pk_ardetail, pk_corp, pk_recp, recptypecode, recpcode, pk_vc, recpdate,
                            mny, balamny, discount, auditor, auditordate)
SELECT r.pk_gathering || 'D', r.pk_corp, r.pk_gathering, 'R5', r.recpcode, r.pk_vc, r.recpdate,
       r.mny, r.mny, NULL, r.auditor, r.auditordate
  FROM pr_ar_gathering r WHERE r.status = 2;

------------------------------------------------------------------------------------------
-- Restaurant checkouts behind AR04 and AR05
------------------------------------------------------------------------------------------

INSERT INTO so_engage (pk_engage, pk_corp, engage_code, engagetime, guestname) VALUES
    ('0001EG01', '0001', 'YD' || strftime('%Y%m%d', 'now', 'localtime', '-9 day') || '003',
     date('now', 'localtime', '-9 day') || ' 15:20:00', '刘德明');

INSERT INTO so_shopping (pk_cash, pk_corp, cashnum, cashtime, guestname) VALUES
    ('0001CA01', '0001', 'SY' || strftime('%Y%m%d', 'now', 'localtime', '-8 day') || '0012',
     date('now', 'localtime', '-8 day') || ' 21:36:12', '王建国'),
    ('0001CA02', '0001', 'SY' || strftime('%Y%m%d', 'now', 'localtime', '-6 day') || '0005',
     date('now', 'localtime', '-6 day') || ' 14:05:47', '刘德明,孙志强');

-- Accounts: room fee, service fee, other, discount, mantissa, deposit and guests are the
-- account's own; consumption, gifts and the amount to pay are computed from the items below.
INSERT INTO so_consume_account_his (pk_consume_account, pk_corp, pk_cash, consume_accountnum, pk_res, handbrand,
        isengage, ismainaccount, pk_mainaccount, pk_engage, pk_guest, guestname, earnest, guestcou,
        pk_record, opentime, pk_record_enter, pk_record_close, closetime, pk_record_cash, cashtime, cashsta,
        accstate, acctype, discount, pk_disscheme, dismoney, dismantissa, isaccserfee, serfeemoney,
        resmoney, othmoney, invaddmoney, clscode, pk_record_sale, pk_record_waiter, remarks, isprint, def2) VALUES
    ('0001AC01', '0001', '0001CA01', 'ZD' || strftime('%Y%m%d', 'now', 'localtime', '-8 day') || '021', '0001RS01', 'S18',
     'N', 'Y', NULL, NULL, NULL, '王建国', 0, 8,
     'demo', date('now', 'localtime', '-8 day') || ' 18:02:00', 'lihong', 'lihong',
     date('now', 'localtime', '-8 day') || ' 21:30:00', 'lihong', date('now', 'localtime', '-8 day') || ' 21:36:12', '2',
     '2', '0', 95, '九五折', 60, -2, 'N', 0,
     100, 0, 0, '03', '0001EM02', '0001EM03', '老客户，签单挂账', 'Y', '王建国'),
    ('0001AC02', '0001', '0001CA02', 'ZD' || strftime('%Y%m%d', 'now', 'localtime', '-6 day') || '007', '0001RS02', 'S07',
     'Y', 'Y', NULL, '0001EG01', '0001GU01', '刘德明', 500, 10,
     'demo', date('now', 'localtime', '-6 day') || ' 11:28:00', 'demo', 'demo',
     date('now', 'localtime', '-6 day') || ' 13:58:00', 'demo', date('now', 'localtime', '-6 day') || ' 14:05:47', '2',
     '2', '0', 100, NULL, 0, 0, 'Y', 50,
     200, 0, 0, '02', '0001EM02', '0001EM02', '华远科技商务宴请', 'Y', '刘德明'),
    ('0001AC03', '0001', '0001CA02', 'ZD' || strftime('%Y%m%d', 'now', 'localtime', '-6 day') || '008', '0001RS03', 'S08',
     'N', 'N', '0001AC02', NULL, '0001GU03', '孙志强', 0, 4,
     'demo', date('now', 'localtime', '-6 day') || ' 11:40:00', 'demo', 'demo',
     date('now', 'localtime', '-6 day') || ' 13:55:00', 'demo', date('now', 'localtime', '-6 day') || ' 14:05:47', '2',
     '2', '0', 100, NULL, 0, 0, 'N', 0,
     0, 20, 0, '02', '0001EM02', '0001EM03', NULL, 'Y', '刘德明');

-- consource: 0 ordered, 1 added, 4 given away, 5 added as a gift (gifts count as premoney).
INSERT INTO so_consume_his (pk_consume, pk_consume_account, pkcons, amount, canamount, price, discount, unitcode,
        summomney, serfeemoney, addmoney, consource, ordtime, begintime, timeaffirm, pk_record_order, pk_record,
        pk_res, prtcode, remarks, isselect) VALUES
    ('0001CO01', '0001AC01', '0001CS06', 1, 0, 168, 100, '06', 168, 0, 0, '0', date('now', 'localtime', '-8 day') || ' 18:10:00', NULL, NULL, 'lihong', '0001EM02', '0001RS01', '01', NULL, 'N'),
    ('0001CO02', '0001AC01', '0001CS07', 2, 0, 48, 100, '06', 96, 0, 0, '0', date('now', 'localtime', '-8 day') || ' 18:10:00', NULL, NULL, 'lihong', '0001EM02', '0001RS01', '01', '少辣', 'N'),
    ('0001CO03', '0001AC01', '0001CS08', 1, 0, 18, 100, '06', 18, 0, 0, '0', date('now', 'localtime', '-8 day') || ' 18:10:00', NULL, NULL, 'lihong', '0001EM02', '0001RS01', '02', NULL, 'N'),
    ('0001CO04', '0001AC01', '0001CS01', 1, 0, 968, 100, '02', 968, 0, 0, '1', date('now', 'localtime', '-8 day') || ' 18:35:00', NULL, NULL, 'lihong', '0001EM02', '0001RS01', '03', NULL, 'N'),
    ('0001CO05', '0001AC01', '0001CS05', 6, 0, 8, 100, '02', 48, 0, 0, '4', date('now', 'localtime', '-8 day') || ' 19:02:00', NULL, NULL, 'lihong', '0001EM02', '0001RS01', '03', '经理赠送', 'N'),
    ('0001CO06', '0001AC02', '0001CS06', 2, 0, 168, 100, '06', 336, 0, 0, '0', date('now', 'localtime', '-6 day') || ' 11:35:00', NULL, NULL, 'demo', '0001EM02', '0001RS02', '01', NULL, 'N'),
    ('0001CO07', '0001AC02', '0001CS07', 3, 0, 48, 100, '06', 144, 0, 0, '0', date('now', 'localtime', '-6 day') || ' 11:35:00', NULL, NULL, 'demo', '0001EM02', '0001RS02', '01', NULL, 'N'),
    ('0001CO08', '0001AC02', '0001CS03', 4, 0, 198, 100, '02', 792, 0, 0, '0', date('now', 'localtime', '-6 day') || ' 11:36:00', NULL, NULL, 'demo', '0001EM02', '0001RS02', '03', NULL, 'N'),
    ('0001CO09', '0001AC02', '0001CS08', 2, 0, 18, 100, '06', 36, 0, 0, '10', date('now', 'localtime', '-6 day') || ' 11:36:00', NULL, NULL, 'demo', '0001EM02', '0001RS02', '02', NULL, 'N'),
    ('0001CO10', '0001AC02', '0001CS08', 1, 0, 18, 100, '06', 18, 0, 0, '5', date('now', 'localtime', '-6 day') || ' 12:20:00', NULL, NULL, 'demo', '0001EM02', '0001RS02', '02', '加赠', 'N'),
    ('0001CO11', '0001AC03', '0001CS07', 2, 0, 48, 100, '06', 96, 0, 0, '0', date('now', 'localtime', '-6 day') || ' 11:45:00', NULL, NULL, 'demo', '0001EM03', '0001RS03', '01', NULL, 'N'),
    ('0001CO12', '0001AC03', '0001CS05', 12, 0, 8, 100, '02', 96, 0, 0, '1', date('now', 'localtime', '-6 day') || ' 12:05:00', NULL, NULL, 'demo', '0001EM03', '0001RS03', '03', NULL, 'N'),
    ('0001CO13', '0001AC03', '0001CS02', 1, 0, 1680, 100, '02', 1680, 0, 0, '1', date('now', 'localtime', '-6 day') || ' 12:10:00', NULL, NULL, 'demo', '0001EM03', '0001RS03', '03', NULL, 'N');

-- Account totals exactly as the consumption detail window recomputes them.
UPDATE so_consume_account_his
   SET conmoney = (SELECT coalesce(sum(coalesce(c.summomney, 0)), 0) FROM so_consume_his c
                    WHERE c.pk_consume_account = so_consume_account_his.pk_consume_account),
       premoney = (SELECT coalesce(sum(coalesce(c.summomney, 0)), 0) FROM so_consume_his c
                    WHERE c.pk_consume_account = so_consume_account_his.pk_consume_account
                      AND substr(c.consource, -1) IN ('4', '5'))
 WHERE pk_corp = '0001';

UPDATE so_consume_account_his
   SET paymoney = coalesce(conmoney, 0) - coalesce(premoney, 0) + coalesce(othmoney, 0) + coalesce(resmoney, 0)
                  + coalesce(serfeemoney, 0) - coalesce(dismoney, 0) + coalesce(dismantissa, 0)
 WHERE pk_corp = '0001';

-- The second checkout adds invoice tax.
UPDATE so_shopping SET invaddmoney = CASE pk_cash WHEN '0001CA02' THEN 60 ELSE 0 END WHERE pk_corp = '0001';

UPDATE so_shopping
   SET conmoney = (SELECT sum(a.conmoney) FROM so_consume_account_his a WHERE a.pk_cash = so_shopping.pk_cash),
       discount = (SELECT sum(a.dismoney) FROM so_consume_account_his a WHERE a.pk_cash = so_shopping.pk_cash),
       premoney = (SELECT sum(a.premoney) FROM so_consume_account_his a WHERE a.pk_cash = so_shopping.pk_cash),
       dismant = (SELECT sum(a.dismantissa) FROM so_consume_account_his a WHERE a.pk_cash = so_shopping.pk_cash),
       serfeemoney = (SELECT sum(a.serfeemoney) FROM so_consume_account_his a WHERE a.pk_cash = so_shopping.pk_cash),
       othmoney = (SELECT sum(a.othmoney) FROM so_consume_account_his a WHERE a.pk_cash = so_shopping.pk_cash),
       resmoney = (SELECT sum(a.resmoney) FROM so_consume_account_his a WHERE a.pk_cash = so_shopping.pk_cash),
       accmoney = (SELECT sum(a.paymoney) FROM so_consume_account_his a WHERE a.pk_cash = so_shopping.pk_cash)
                  + coalesce(invaddmoney, 0)
 WHERE pk_corp = '0001';

-- Payment lines: the signed-for part (挂账) is the receivable; the rest was paid in cash.
INSERT INTO so_shopping_b (pk_cash_b, pk_cash, paymentcode, money, cardno, bank, accounts)
SELECT s.pk_cash || 'B1', s.pk_cash, '04', a.mny, NULL, NULL, a.write_record
  FROM so_shopping s JOIN pr_ar_ar a ON a.recpcode = s.cashnum AND a.pk_corp = s.pk_corp;

INSERT INTO so_shopping_b (pk_cash_b, pk_cash, paymentcode, money, cardno, bank, accounts)
SELECT s.pk_cash || 'B2', s.pk_cash, '01', s.accmoney - a.mny, NULL, NULL, NULL
  FROM so_shopping s JOIN pr_ar_ar a ON a.recpcode = s.cashnum AND a.pk_corp = s.pk_corp
 WHERE s.accmoney - a.mny > 0.00001;

------------------------------------------------------------------------------------------
-- Purchase inbound vouchers (H4) and stock
------------------------------------------------------------------------------------------
-- RK01 entered; RK02 and RK03 audited, behind payables YF04 and YF05; RK04 signed; RK05
-- audited in the closed month, behind YF08; RK06 a red (return) voucher, entered, behind
-- YF09, whose signing finds too little stock of 五粮液.

INSERT INTO ic_recp (recpid, pk_corp, biztype, recptypecode, recpcode, recpdate, pk_whscode, pk_deptcode,
        employeecode, pk_vcid, pk_payment, invtype, operator, operatordate, auditor, auditordate,
        register, accountdate, status, transflag, rdflag, invno, discount, taxrate, paydate, billno,
        paymny, freecustflag, directnessincflag, remarks) VALUES
    ('0001RK01', '0001', '普通采购', 'H4', 'H4' || strftime('%Y%m%d', 'now', 'localtime', '-3 day') || '0001',
     date('now', 'localtime', '-3 day'), '0001WH02', '0001DP05', '0001EM04', '0001VC06', '03', '0',
     '演示用户', date('now', 'localtime', '-3 day'), NULL, NULL, NULL, NULL, 1, 'N', '1', NULL, 100, 9,
     date('now', 'localtime', '+27 day'), NULL, 0, 'N', 'N', '海鲜到货'),
    ('0001RK02', '0001', '普通采购', 'H4', 'H4' || strftime('%Y%m%d', 'now', 'localtime', '-6 day') || '0001',
     date('now', 'localtime', '-6 day'), '0001WH01', '0001DP05', '0001EM04', '0001VC05', '03', '1',
     '演示用户', date('now', 'localtime', '-6 day'), '李红', date('now', 'localtime', '-6 day'),
     '演示用户', date('now', 'localtime', '-5 day'), 4, 'N', '1', 'FP88012', 100, 9,
     date('now', 'localtime', '+24 day'), 'PJ0605', 0, 'N', 'N', NULL),
    ('0001RK03', '0001', '普通采购', 'H4', 'H4' || strftime('%Y%m%d', 'now', 'localtime', '-5 day') || '0001',
     date('now', 'localtime', '-5 day'), '0001WH03', '0001DP05', '0001EM04', '0001VC08', '01', '0',
     '李红', date('now', 'localtime', '-5 day'), '李红', date('now', 'localtime', '-5 day'),
     '演示用户', date('now', 'localtime', '-4 day'), 4, 'N', '1', NULL, 100, 13,
     date('now', 'localtime', '+25 day'), NULL, 0, 'N', 'N', NULL),
    ('0001RK04', '0001', '普通采购', 'H4', 'H4' || strftime('%Y%m%d', 'now', 'localtime', '-2 day') || '0001',
     date('now', 'localtime', '-2 day'), '0001WH03', '0001DP05', '0001EM04', '0001VC07', '03', '1',
     '演示用户', date('now', 'localtime', '-2 day'), '演示用户', date('now', 'localtime', '-1 day'),
     NULL, NULL, 3, 'N', '1', 'FP88107', 100, 13,
     date('now', 'localtime', '+28 day'), NULL, 0, 'N', 'N', '白酒补货'),
    ('0001RK05', '0001', '普通采购', 'H4', 'H4' || strftime('%Y%m%d', 'now', 'localtime', 'start of month', '-2 month', '+9 day') || '0001',
     date('now', 'localtime', 'start of month', '-2 month', '+9 day'), '0001WH02', '0001DP05', '0001EM04', '0001VC06', '03', '0',
     '演示用户', date('now', 'localtime', 'start of month', '-2 month', '+9 day'),
     '演示用户', date('now', 'localtime', 'start of month', '-2 month', '+9 day'),
     '演示用户', date('now', 'localtime', 'start of month', '-2 month', '+10 day'), 4, 'N', '1', NULL, 100, 9,
     date('now', 'localtime', 'start of month', '-1 month', '+9 day'), NULL, 0, 'N', 'N', '已月结'),
    ('0001RK06', '0001', '采购退货', 'H4', 'H4' || strftime('%Y%m%d', 'now', 'localtime', '-1 day') || '0001',
     date('now', 'localtime', '-1 day'), '0001WH03', '0001DP05', '0001EM04', '0001VC07', '03', '1',
     '演示用户', date('now', 'localtime', '-1 day'), NULL, NULL, NULL, NULL, 0, 'Y', '0', NULL, 100, 13,
     date('now', 'localtime', '+29 day'), NULL, 0, 'N', 'N', '五粮液破损退货');

-- Lines: quantity in the line's unit (inassnum), price including tax; the rest below.
INSERT INTO ic_recpdetail (recpdetailid, recpid, pk_corp, rowno, pk_whscode, pk_item, asunitcode, inassnum, ts,
        taxprice, taxrate, itemdisrate, islargess, orderno, orderdetailid, validate, rowremarks) VALUES
    ('0001RD0101', '0001RK01', '0001', 1, '0001WH02', '0001IM03', '04', 40, 1, 32, 9, 100, 'N', NULL, NULL, date('now', 'localtime', '-3 day'), NULL),
    ('0001RD0102', '0001RK01', '0001', 2, '0001WH02', '0001IM04', '04', 20, 1, 68, 9, 100, 'N', NULL, NULL, date('now', 'localtime', '-3 day'), NULL),
    ('0001RD0201', '0001RK02', '0001', 1, '0001WH01', '0001IM01', '04', 200, 4, 6.5, 9, 100, 'N', 'PO0601', '0001PO0101', date('now', 'localtime', '-6 day'), NULL),
    ('0001RD0202', '0001RK02', '0001', 2, '0001WH01', '0001IM02', '04', 500, 10, 1.8, 9, 100, 'N', 'PO0601', '0001PO0102', date('now', 'localtime', '-6 day'), NULL),
    ('0001RD0203', '0001RK02', '0001', 3, '0001WH01', '0001IM05', '05', 50, 2, 38.7, 9, 100, 'N', 'PO0601', '0001PO0103', date('now', 'localtime', '-6 day'), '冷链配送'),
    ('0001RD0301', '0001RK03', '0001', 1, '0001WH03', '0001IM08', '03', 20, 20, 36, 13, 100, 'N', NULL, NULL, NULL, NULL),
    ('0001RD0302', '0001RK03', '0001', 2, '0001WH03', '0001IM09', '03', 10, 10, 48, 13, 100, 'N', NULL, NULL, NULL, NULL),
    ('0001RD0401', '0001RK04', '0001', 1, '0001WH03', '0001IM06', '02', 24, 24, 860, 13, 100, 'N', NULL, NULL, NULL, NULL),
    ('0001RD0402', '0001RK04', '0001', 2, '0001WH03', '0001IM07', '02', 6, 6, 1499, 13, 100, 'N', NULL, NULL, NULL, NULL),
    ('0001RD0501', '0001RK05', '0001', 1, '0001WH02', '0001IM03', '04', 60, 2, 30, 9, 100, 'N', NULL, NULL, NULL, NULL),
    ('0001RD0601', '0001RK06', '0001', 1, '0001WH03', '0001IM06', '02', -10, 10, 860, 13, 100, 'N', NULL, NULL, NULL, '瓶身破损');

-- Base-unit quantity through the unit conversion, amount including tax, amount, tax, price.
UPDATE ic_recpdetail
   SET innum = inassnum * coalesce((SELECT c.rate FROM bd_unitchange c JOIN bd_item i ON i.pk_item = ic_recpdetail.pk_item
                                      WHERE c.pk_corp = ic_recpdetail.pk_corp AND c.unitcode = ic_recpdetail.asunitcode
                                        AND c.unitcode2 = i.unitcode), 1),
       summny = round(inassnum * taxprice, 2),
       discountmny = 0
 WHERE pk_corp = '0001';
UPDATE ic_recpdetail SET mny = round(summny / (1 + taxrate / 100.0), 2) WHERE pk_corp = '0001';
UPDATE ic_recpdetail
   SET taxmny = round(summny - mny, 2),
       price = round(mny / inassnum, 4),
       maxcgprice = taxprice,
       price2 = taxprice,
       mny2 = summny,
       difmny = 0
 WHERE pk_corp = '0001';

UPDATE ic_recp
   SET taxpricemny = (SELECT sum(d.summny) FROM ic_recpdetail d WHERE d.recpid = ic_recp.recpid),
       taxmny = (SELECT sum(d.taxmny) FROM ic_recpdetail d WHERE d.recpid = ic_recp.recpid)
 WHERE pk_corp = '0001';

INSERT INTO po_orderdetail (purorderdetailid, pk_corp, purorderid, orderno, pk_item, number, price, innum) VALUES
    ('0001PO0101', '0001', '0001PO01', 'PO0601', '0001IM01', 200, 6.5, 200),
    ('0001PO0102', '0001', '0001PO01', 'PO0601', '0001IM02', 500, 1.8, 500),
    ('0001PO0103', '0001', '0001PO01', 'PO0601', '0001IM05', 60, 38.7, 50);

-- Stock on hand: the audited and signed inbound quantities plus an opening stock.
INSERT INTO ic_whsnumber_fact (pk_corp, pk_whscode, pk_item, batchid, number) VALUES
    ('0001', '0001WH01', '0001IM01', NULL, 236),
    ('0001', '0001WH01', '0001IM02', NULL, 612),
    ('0001', '0001WH01', '0001IM05', NULL, 148),
    ('0001', '0001WH02', '0001IM03', NULL, 42),
    ('0001', '0001WH03', '0001IM06', NULL, 6),
    ('0001', '0001WH03', '0001IM07', NULL, 9),
    ('0001', '0001WH03', '0001IM08', NULL, 560),
    ('0001', '0001WH03', '0001IM09', NULL, 300);

-- RK02 has been printed once.
INSERT INTO scm_vouchprintflag (pk_vouchprintflag, pk_corp, recptypecode, primaryvalue1, primaryvalue2,
                                primaryvalue3, printdate, printpsn)
SELECT '0001PF01', '0001', 'H4', recpid, recpcode, '0', date('now', 'localtime', '-5 day'), '演示用户'
  FROM ic_recp WHERE recpid = '0001RK02';

------------------------------------------------------------------------------------------
-- Payables and payments
------------------------------------------------------------------------------------------
-- 0001: YF01 fully paid (audited payment); YF02 partly paid, with a discount; YF03 and YF04
-- audited, partly paid by the unaudited FK03 and FK04; YF04, YF05, YF08 and YF09 were
-- generated from inbound vouchers (type code "H4", the inbound voucher's number and amount);
-- YF06, YF07 entered. Makers and auditors of payables are names.

INSERT INTO pr_ap_ap (pk_ar_ar, pk_corp, recpcode, recptypecode, pk_vc, pk_dept, pk_employee, recpdate, mny,
                      maturedate, factrecpcode, operator, operatordate, status, auditor, auditordate, remarks, discount) VALUES
    ('0001YF01', '0001', 'R4' || strftime('%Y%m%d', 'now', 'localtime', '-22 day') || '0001', 'R4',
     '0001VC05', '0001DP05', '0001EM04', date('now', 'localtime', '-22 day'), 8600,
     date('now', 'localtime', '+8 day'), 'FP77001', '演示用户', date('now', 'localtime', '-22 day'),
     2, '演示用户', date('now', 'localtime', '-21 day'), '上月蔬菜款', NULL),
    ('0001YF02', '0001', 'R4' || strftime('%Y%m%d', 'now', 'localtime', '-14 day') || '0001', 'R4',
     '0001VC06', '0001DP05', '0001EM04', date('now', 'localtime', '-14 day'), 15800,
     date('now', 'localtime', '+16 day'), 'FP77020', '李红', date('now', 'localtime', '-14 day'),
     2, '演示用户', date('now', 'localtime', '-13 day'), '海鲜货款', 300),
    ('0001YF03', '0001', 'R4' || strftime('%Y%m%d', 'now', 'localtime', '-9 day') || '0001', 'R4',
     '0001VC07', '0001DP05', '0001EM04', date('now', 'localtime', '-9 day'), 36000,
     date('now', 'localtime', '+21 day'), 'FP77033', '演示用户', date('now', 'localtime', '-9 day'),
     2, '李红', date('now', 'localtime', '-9 day'), '中秋备货', NULL),
    ('0001YF06', '0001', 'R4' || strftime('%Y%m%d', 'now', 'localtime', '-2 day') || '0001', 'R4',
     '0001VC06', '0001DP05', '0001EM04', date('now', 'localtime', '-2 day'), 5200,
     date('now', 'localtime', '+28 day'), NULL, '演示用户', date('now', 'localtime', '-2 day'),
     0, NULL, NULL, NULL, NULL),
    ('0001YF07', '0001', 'R4' || strftime('%Y%m%d', 'now', 'localtime') || '0001', 'R4',
     '0001VC07', '0001DP05', '0001EM04', date('now', 'localtime'), 1800,
     date('now', 'localtime', '+30 day'), NULL, '演示用户', date('now', 'localtime'),
     0, NULL, NULL, '红酒样品', NULL),
    ('0002YF01', '0002', 'R4' || strftime('%Y%m%d', 'now', 'localtime', '-7 day') || '0001', 'R4',
     '0002VC03', '0002DP01', '0002EM01', date('now', 'localtime', '-7 day'), 2450,
     date('now', 'localtime', '+23 day'), NULL, '演示用户', date('now', 'localtime', '-7 day'),
     0, NULL, NULL, '布草洗涤费', NULL);

INSERT INTO pr_ap_ap (pk_ar_ar, pk_corp, recpcode, recptypecode, pk_vc, pk_dept, pk_employee, recpdate, mny,
                      maturedate, factrecpcode, operator, operatordate, status, auditor, auditordate, remarks, discount)
SELECT s.column1, r.pk_corp, r.recpcode, 'H4', r.pk_vcid, r.pk_deptcode, r.employeecode, r.recpdate, r.taxpricemny,
       r.paydate, r.invno, r.register, r.accountdate,
       s.column3, CASE s.column3 WHEN 2 THEN r.register END, CASE s.column3 WHEN 2 THEN r.accountdate END,
       '采购入库生成', NULL
  FROM (VALUES ('0001YF04', '0001RK02', 2),
               ('0001YF05', '0001RK03', 0),
               ('0001YF08', '0001RK05', 2),
               ('0001YF09', '0001RK06', 0)) s
  JOIN ic_recp r ON r.recpid = s.column2;

-- The return's payable is made by its maker (the return is not audited yet).
UPDATE pr_ap_ap SET operator = '演示用户', operatordate = date('now', 'localtime', '-1 day') WHERE pk_ar_ar = '0001YF09';

INSERT INTO pr_ap_gathering (pk_gathering, pk_corp, recpcode, vccptypecode, pk_vc, pk_dept, pk_employee,
                             recpdate, mny, pk_payment, factrecpcode, operator, operatordate,
                             status, auditor, auditordate, remarks) VALUES
    ('0001FK01', '0001', 'R6' || strftime('%Y%m%d', 'now', 'localtime', '-20 day') || '0001', 'R6',
     '0001VC05', '0001DP04', '0001EM01', date('now', 'localtime', '-20 day'), 0, '03', 'YH2001',
     '演示用户', date('now', 'localtime', '-20 day'), 2, '演示用户', date('now', 'localtime', '-19 day'), NULL),
    ('0001FK02', '0001', 'R6' || strftime('%Y%m%d', 'now', 'localtime', '-11 day') || '0001', 'R6',
     '0001VC06', '0001DP04', '0001EM01', date('now', 'localtime', '-11 day'), 0, '02', 'ZP556288',
     '李红', date('now', 'localtime', '-11 day'), 2, '演示用户', date('now', 'localtime', '-10 day'), '先付一万'),
    ('0001FK03', '0001', 'R6' || strftime('%Y%m%d', 'now', 'localtime', '-1 day') || '0001', 'R6',
     '0001VC07', '0001DP04', '0001EM01', date('now', 'localtime', '-1 day'), 0, '03', NULL,
     '演示用户', date('now', 'localtime', '-1 day'), 0, NULL, NULL, NULL),
    ('0001FK04', '0001', 'R6' || strftime('%Y%m%d', 'now', 'localtime', '-1 day') || '0002', 'R6',
     '0001VC05', '0001DP04', '0001EM01', date('now', 'localtime', '-1 day'), 0, '01', NULL,
     '李红', date('now', 'localtime', '-1 day'), 0, NULL, NULL, NULL);

INSERT INTO pr_gather_ap (id, pk_gathering, pk_ap_ap, mny) VALUES
    ('0001GP01', '0001FK01', '0001YF01', 8600),
    ('0001GP02', '0001FK02', '0001YF02', 10000),
    ('0001GP03', '0001FK03', '0001YF03', 3000),
    ('0001GP04', '0001FK04', '0001YF04', 2000);

UPDATE pr_ap_gathering
   SET mny = (SELECT sum(g.mny) FROM pr_gather_ap g WHERE g.pk_gathering = pr_ap_gathering.pk_gathering)
 WHERE pk_gathering IN (SELECT pk_gathering FROM pr_gather_ap);

UPDATE pr_ap_ap
   SET balamny = (SELECT sum(g.mny) FROM pr_gather_ap g WHERE g.pk_ap_ap = pr_ap_ap.pk_ar_ar),
       gatheringmny = (SELECT sum(g.mny) FROM pr_gather_ap g WHERE g.pk_ap_ap = pr_ap_ap.pk_ar_ar),
       balamnyone = (SELECT g.mny FROM pr_gather_ap g JOIN pr_ap_gathering p ON p.pk_gathering = g.pk_gathering
                      WHERE g.pk_ap_ap = pr_ap_ap.pk_ar_ar ORDER BY p.recpdate DESC, g.id DESC LIMIT 1),
       gatheringmnyone = (SELECT g.mny FROM pr_gather_ap g JOIN pr_ap_gathering p ON p.pk_gathering = g.pk_gathering
                           WHERE g.pk_ap_ap = pr_ap_ap.pk_ar_ar ORDER BY p.recpdate DESC, g.id DESC LIMIT 1)
 WHERE pk_ar_ar IN (SELECT pk_ap_ap FROM pr_gather_ap);

INSERT INTO pr_ap_apdetail (pk_apdetail, pk_corp, pk_recp, recptypecode, recpcode, pk_vc, recpdate,
                            mny, balamny, discount, auditor, auditordate)
SELECT a.pk_ar_ar || 'D', a.pk_corp, a.pk_ar_ar, a.recptypecode, a.recpcode, a.pk_vc, a.recpdate, a.mny,
       (SELECT coalesce(sum(g.mny), 0) FROM pr_gather_ap g
          JOIN pr_ap_gathering p ON p.pk_gathering = g.pk_gathering
         WHERE g.pk_ap_ap = a.pk_ar_ar AND p.status = 2),
       a.discount, a.auditor, a.auditordate
  FROM pr_ap_ap a WHERE a.status = 2;

INSERT INTO pr_ap_apdetail (pk_apdetail, pk_corp, pk_recp, recptypecode, recpcode, pk_vc, recpdate,
                            mny, balamny, discount, auditor, auditordate)
SELECT p.pk_gathering || 'D', p.pk_corp, p.pk_gathering, 'R6', p.recpcode, p.pk_vc, p.recpdate,
       p.mny, p.mny, NULL, p.auditor, p.auditordate
  FROM pr_ap_gathering p WHERE p.status = 2;

------------------------------------------------------------------------------------------
-- Deposits and pick-ups
------------------------------------------------------------------------------------------
-- JC01 partly picked up (two pick-ups); JC02 expired and untouched; JC03 fully picked up;
-- JC04 fewer than 30 days left; JC05 today, with a typed item name; JC06 expired yesterday,
-- partly picked up; JC07 valid until today, never picked up.

INSERT INTO ic_consign (recpid, recpcode, vcid, vcname, vipid, lxfs, consigndate, pk_dept, cfwz, operator,
                        remark, pk_corp, invailddate) VALUES
    ('0001JC01', 'HL' || strftime('%Y%m%d', 'now', 'localtime', '-20 day') || '0001', '张丽', '刘德明', 'VIP0001',
     '13800138001', date('now', 'localtime', '-20 day'), '0001DP01', '中餐厅', '演示用户', '存酒柜A-03',
     '0001', date('now', 'localtime', '+70 day')),
    ('0001JC02', 'HL' || strftime('%Y%m%d', 'now', 'localtime', '-12 day') || '0001', '王芳', '周晓梅', 'VIP0002',
     '13800138002', date('now', 'localtime', '-12 day'), '0001DP02', '宴会厅', '演示用户', NULL,
     '0001', date('now', 'localtime', '-2 day')),
    ('0001JC03', 'HL' || strftime('%Y%m%d', 'now', 'localtime', '-30 day') || '0001', '张丽', '孙志强', NULL,
     '13800138003', date('now', 'localtime', '-30 day'), '0001DP01', '中餐厅', '李红', NULL,
     '0001', date('now', 'localtime', '+20 day')),
    ('0001JC04', 'HL' || strftime('%Y%m%d', 'now', 'localtime', '-2 day') || '0001', '陈静', '吴佩', 'VIP0003',
     '0571-86001234', date('now', 'localtime', '-2 day'), '0001DP03', '客房部', '演示用户', '客房部前台保管',
     '0001', date('now', 'localtime', '+28 day')),
    ('0001JC05', 'HL' || strftime('%Y%m%d', 'now', 'localtime') || '0001', '张丽', '刘德明', 'VIP0001',
     '13800138001', date('now', 'localtime'), '0001DP01', '中餐厅', '演示用户', NULL,
     '0001', date('now', 'localtime', '+90 day')),
    ('0001JC06', 'HL' || strftime('%Y%m%d', 'now', 'localtime', '-8 day') || '0001', '王芳', '周晓梅', 'VIP0002',
     '13800138002', date('now', 'localtime', '-8 day'), '0001DP02', '宴会厅', '演示用户', '寿宴剩余酒水',
     '0001', date('now', 'localtime', '-1 day')),
    ('0001JC07', 'HL' || strftime('%Y%m%d', 'now', 'localtime', '-1 day') || '0001', '陈静', '孙志强', NULL,
     '13800138003', date('now', 'localtime', '-1 day'), '0001DP03', '客房部', '李红', '当天取回',
     '0001', date('now', 'localtime')),
    -- 0002: the same number as 0001's first deposit.
    ('0002JC01', 'HL' || strftime('%Y%m%d', 'now', 'localtime', '-20 day') || '0001', '何敏', '唐杰', 'CH0001',
     '13900139001', date('now', 'localtime', '-20 day'), '0002DP01', '前台', '演示用户', '行李寄存',
     '0002', date('now', 'localtime', '+10 day'));

INSERT INTO ic_consigndetail (recpid, jcdmxid, pk_cons, consname, wpfl, number, unitcode, remark, pk_corp, lqnumber) VALUES
    ('0001JC01', '0001JD0101', '0001CS01', '五粮液', '白酒', 2, '02', '已开封1瓶', '0001', NULL),
    ('0001JC01', '0001JD0102', '0001CS09', '中华香烟', '烟草', 3, '07', NULL, '0001', NULL),
    ('0001JC02', '0001JD0201', '0001CS03', '长城干红', '红酒', 2, '02', NULL, '0001', NULL),
    ('0001JC03', '0001JD0301', '0001CS02', '茅台', '白酒', 1, '02', NULL, '0001', NULL),
    ('0001JC03', '0001JD0302', '0001CS05', '青岛啤酒', '啤酒饮料', 6, '02', NULL, '0001', NULL),
    ('0001JC04', '0001JD0401', '0001CS04', '张裕解百纳', '红酒', 1, '02', '礼盒装', '0001', NULL),
    ('0001JC05', '0001JD0501', '', '自带洋酒(轩尼诗XO)', '白酒', 1, '02', '客人自带', '0001', NULL),
    ('0001JC06', '0001JD0601', '0001CS03', '长城干红', '红酒', 4, '02', NULL, '0001', NULL),
    ('0001JC06', '0001JD0602', '0001CS05', '青岛啤酒', '啤酒饮料', 12, '02', NULL, '0001', NULL),
    ('0001JC07', '0001JD0701', '0001CS01', '五粮液', '白酒', 1, '02', NULL, '0001', NULL),
    ('0002JC01', '0002JD0101', '0002CS02', '行李箱', '行李物品', 2, '03', '黑色、银色各一', '0002', NULL);

INSERT INTO ic_lqd (recpid, recpcode, consignrecpid, lqrq, jbr, operator, remark, pk_corp, lqr) VALUES
    ('0001LQ01', 'HK' || strftime('%Y%m%d', 'now', 'localtime', '-10 day') || '0001', '0001JC01',
     date('now', 'localtime', '-10 day'), '张丽', '演示用户', NULL, '0001', NULL),
    ('0001LQ02', 'HK' || strftime('%Y%m%d', 'now', 'localtime', '-3 day') || '0001', '0001JC01',
     date('now', 'localtime', '-3 day'), '张丽', '李红', '本人领取', '0001', NULL),
    ('0001LQ03', 'HK' || strftime('%Y%m%d', 'now', 'localtime', '-15 day') || '0001', '0001JC03',
     date('now', 'localtime', '-15 day'), '王芳', '演示用户', '全部领走', '0001', NULL),
    ('0001LQ04', 'HK' || strftime('%Y%m%d', 'now', 'localtime', '-5 day') || '0001', '0001JC06',
     date('now', 'localtime', '-5 day'), '王芳', '演示用户', NULL, '0001', NULL);

INSERT INTO ic_lqddetail (recpid, lqdmxid, jcdmxid, lqnumber, remark, pk_corp) VALUES
    ('0001LQ01', '0001LD0101', '0001JD0101', 1, NULL, '0001'),
    ('0001LQ02', '0001LD0201', '0001JD0101', 1, NULL, '0001'),
    ('0001LQ02', '0001LD0202', '0001JD0102', 1, '取一盒', '0001'),
    ('0001LQ03', '0001LD0301', '0001JD0301', 1, NULL, '0001'),
    ('0001LQ03', '0001LD0302', '0001JD0302', 6, NULL, '0001'),
    ('0001LQ04', '0001LD0401', '0001JD0601', 1.5, NULL, '0001'),
    ('0001LQ04', '0001LD0402', '0001JD0602', 12, '整箱领走', '0001');

-- Picked-up quantity of each deposit line = the sum of the pick-up lines drawing on it.
UPDATE ic_consigndetail
   SET lqnumber = (SELECT sum(d.lqnumber) FROM ic_lqddetail d WHERE d.jcdmxid = ic_consigndetail.jcdmxid)
 WHERE jcdmxid IN (SELECT jcdmxid FROM ic_lqddetail);

------------------------------------------------------------------------------------------
-- Operation log
------------------------------------------------------------------------------------------

INSERT INTO sys_operatelog (pk_corp, accountid, operatedate, operator, operatetype, operatemoduleid,
                            operatemodulename, operatememo, usemachine)
SELECT '0001', '001', auditordate || ' 10:15:00', 'demo', '审核', 'BUSINESS_TAV', '应收单',
       '审核单据' || recpcode, 'FRONTDESK-01'
  FROM pr_ar_ar WHERE pk_corp = '0001' AND status = 2 AND auditor = '演示用户';

------------------------------------------------------------------------------------------
-- A direct inbound voucher (H4) with its linked voucher (H6), a gift line and its payable
------------------------------------------------------------------------------------------
-- RK07 went straight to the kitchen department: signed, its linked H6 voucher signed too;
-- the supplier added two kilos of shrimp as a gift. Payable YF10 was generated from it.

INSERT INTO ic_recp (recpid, pk_corp, biztype, recptypecode, recpcode, recpdate, pk_whscode, pk_deptcode,
        employeecode, pk_vcid, pk_payment, invtype, operator, operatordate, auditor, auditordate,
        register, accountdate, status, transflag, rdflag, invno, discount, taxrate, paydate, billno,
        paymny, freecustflag, directnessincflag, sourrecpid, remarks) VALUES
    ('0001RK07', '0001', '普通采购', 'H4', 'H4' || strftime('%Y%m%d', 'now', 'localtime', '-1 day') || '0002',
     date('now', 'localtime', '-1 day'), '0001WH02', '0001DP05', '0001EM04', '0001VC06', '03', '1',
     '演示用户', date('now', 'localtime', '-1 day'), '演示用户', date('now', 'localtime'),
     NULL, NULL, 3, 'N', '1', 'FP88166', 100, 9,
     date('now', 'localtime', '+29 day'), NULL, 0, 'N', 'Y', NULL, '直拨厨房'),
    ('0001ZB07', '0001', '直拨出库', 'H6', 'H6' || strftime('%Y%m%d', 'now', 'localtime', '-1 day') || '0001',
     date('now', 'localtime', '-1 day'), '0001WH02', '0001DP05', '0001EM04', '0001VC06', NULL, NULL,
     '演示用户', date('now', 'localtime', '-1 day'), '演示用户', date('now', 'localtime'),
     NULL, NULL, 3, 'N', '0', NULL, 100, 9,
     NULL, NULL, 0, 'N', 'Y', '0001RK07', NULL);

INSERT INTO ic_recpdetail (recpdetailid, recpid, pk_corp, rowno, pk_whscode, pk_item, asunitcode, inassnum, ts,
        taxprice, taxrate, itemdisrate, islargess, orderno, orderdetailid, validate, rowremarks) VALUES
    ('0001RD0701', '0001RK07', '0001', 1, '0001WH02', '0001IM04', '04', 10, 1, 68, 9, 100, 'N', NULL, NULL, date('now', 'localtime', '-1 day'), NULL),
    ('0001RD0702', '0001RK07', '0001', 2, '0001WH02', '0001IM03', '04', 2, 1, 0, 9, 100, 'Y', NULL, NULL, date('now', 'localtime', '-1 day'), '赠送');

UPDATE ic_recpdetail
   SET innum = inassnum * coalesce((SELECT c.rate FROM bd_unitchange c JOIN bd_item i ON i.pk_item = ic_recpdetail.pk_item
                                      WHERE c.pk_corp = ic_recpdetail.pk_corp AND c.unitcode = ic_recpdetail.asunitcode
                                        AND c.unitcode2 = i.unitcode), 1),
       summny = round(inassnum * taxprice, 2),
       discountmny = 0
 WHERE recpid = '0001RK07';
UPDATE ic_recpdetail SET mny = round(summny / (1 + taxrate / 100.0), 2) WHERE recpid = '0001RK07';
UPDATE ic_recpdetail
   SET taxmny = round(summny - mny, 2),
       price = round(mny / inassnum, 4),
       maxcgprice = taxprice,
       price2 = taxprice,
       mny2 = summny,
       difmny = 0
 WHERE recpid = '0001RK07';
UPDATE ic_recp
   SET taxpricemny = (SELECT sum(d.summny) FROM ic_recpdetail d WHERE d.recpid = ic_recp.recpid),
       taxmny = (SELECT sum(d.taxmny) FROM ic_recpdetail d WHERE d.recpid = ic_recp.recpid)
 WHERE recpid = '0001RK07';

INSERT INTO ic_whsnumber_fact (pk_corp, pk_whscode, pk_item, batchid, number) VALUES
    ('0001', '0001WH02', '0001IM04', NULL, 3);

INSERT INTO pr_ap_ap (pk_ar_ar, pk_corp, recpcode, recptypecode, pk_vc, pk_dept, pk_employee, recpdate, mny,
                      maturedate, factrecpcode, operator, operatordate, status, auditor, auditordate, remarks, discount)
SELECT '0001YF10', r.pk_corp, r.recpcode, 'H4', r.pk_vcid, r.pk_deptcode, r.employeecode, r.recpdate, r.taxpricemny,
       r.paydate, r.invno, '演示用户', r.auditordate, 0, NULL, NULL, '采购入库生成', NULL
  FROM ic_recp r WHERE r.recpid = '0001RK07';

------------------------------------------------------------------------------------------
-- Consumption detail: a returned bottle on the first checkout, and a restaurant receivable
-- whose checkout is not in the history
------------------------------------------------------------------------------------------
-- The bottle added and returned on AC01 cancel out, so the account and checkout totals above
-- stay as they are. AR10 is entered (no detail ledger row) and its number matches no checkout.

INSERT INTO so_consume_his (pk_consume, pk_consume_account, pkcons, amount, canamount, price, discount, unitcode,
        summomney, serfeemoney, addmoney, consource, ordtime, begintime, timeaffirm, pk_record_order, pk_record,
        pk_res, prtcode, remarks, isselect) VALUES
    ('0001CO14', '0001AC01', '0001CS04', 1, 0, 268, 100, '02', 268, 0, 0, '1', date('now', 'localtime', '-8 day') || ' 19:40:00', NULL, NULL, 'lihong', '0001EM02', '0001RS01', '03', NULL, 'N'),
    ('0001CO15', '0001AC01', '0001CS04', -1, 0, 268, 100, '02', -268, 0, 0, '2', date('now', 'localtime', '-8 day') || ' 19:52:00', NULL, NULL, 'lihong', '0001EM02', '0001RS01', '03', '客人退酒，未开瓶', 'N');

INSERT INTO pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, bizcode, pk_vc, pk_dept, pk_employee,
                      recpdate, mny, maturedate, factrecpcode, operator, operatordate,
                      status, auditor, auditordate, remarks, discount, write_record, assure_record) VALUES
    ('0001AR10', '0001', 'SY' || strftime('%Y%m%d', 'now', 'localtime', '-2 day') || '0009', 'R3', 'SO',
     '0001VC04', '0001DP01', '0001EM02',
     date('now', 'localtime', '-2 day'), 368, date('now', 'localtime', '+28 day'), NULL, 'lihong',
     date('now', 'localtime', '-2 day'), 0, NULL, NULL,
     '大厅挂账（收银单未上传）', NULL, '王建国', NULL);
