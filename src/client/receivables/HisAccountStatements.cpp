/*
 * Builds the SQL texts of the consumption detail window as plain strings. Some of them read a
 * checkout, its accounts, items and payment lines, and others update, delete or insert those rows.
 * Keys and names pass through q, and amounts become fixed eight-decimal texts through Fixed20x8
 * and ShareText, which count exact integer 10^-8 units. Most builders take the account list from
 * AccountList and close the "in (" that their fixed prefix ends with. The functions keep no state;
 * the caller runs the texts and decides their order.
 */
#include "client/receivables/HisAccountStatements.h"

#include "core/SqlText.h"

namespace arap::client::hisaccount {

namespace {

// Every key, name and code goes through this one helper, so all literals are quoted the same way.
QString q(const QString& text) { return sqlQuote(text); }

// The select list and joins of the header query, up to "in (".
const char* const kHeaderSelect =
        "select a.pk_consume_account,a.resmoney,a.premoney,a.consume_accountnum,a.pk_res,a.handbrand,a.isenga"
        "ge,a.ismainaccount,a.pk_mainaccount, a.pk_engage,l.engage_code,a.pk_guest,a.earnest,a.guestcou,a.pk_"
        "record,a.opentime,a.stacode,a.pk_record_enter,a.pk_record_discount, a.pk_record_close,a.closetime,a."
        "clostacode,a.pk_record_cash,a.cashtime,a.cashsta,a.pk_record_cancel,a.pk_record_cancashope, a.canacc"
        "time,a.cancashtime,a.canaccreason,a.cancashreason,a.accstate,a.acctype,a.discount,a.pk_disscheme,a.d"
        "ismoney, a.dismantissa,a.isaccserfee,a.serfeemoney,a.conmoney,a.paymoney,a.mantissamoney,a.ishand,a."
        "clscode,a.invnumber,a.invmoney, a.invaddmoney,a.othmoney,a.pk_guesttype,a.pk_corp,a.pk_record_sale,a"
        ".pk_record_waiter,a.remarks,a.def1,a.def2,a.def3,a.def4,a.def5,a.def6,a.def7,a.def8,a.def9,a.def10, "
        "b.rescode,b.resname,c.guestcode,a.guestname,d.name recordname,e.name entername,f.name discountname,g"
        ".name closename,h.name cancelname, a.isprint,b.pk_restype,i.name cancashopename,k.name salename,j.na"
        "me waitername,a.pk_cash,a.bizcode,a.cardno,m.name cashname,n.clsname from so_consume_account_his a  "
        "left join bd_res b                   on a.pk_res=b.pk_res  left join bd_guest c                 on a"
        ".pk_guest=c.pk_guest  left join SYSTEM_TAV..pub_operator d on  d.operatorid=a.pk_record   left join "
        "SYSTEM_TAV..pub_operator e on  e.operatorid=a.pk_record_enter  left join SYSTEM_TAV..pub_operator f "
        "on  f.operatorid=a.pk_record_discount   left join SYSTEM_TAV..pub_operator g on  g.operatorid=a.pk_r"
        "ecord_close   left join SYSTEM_TAV..pub_operator h on  h.operatorid=a.pk_record_cancel  left join SY"
        "STEM_TAV..pub_operator i on  i.operatorid=a.pk_record_cancashope left join bd_employee k            "
        "  on  k.pk_record=a.pk_record_sale   left join bd_employee j              on  j.pk_record=a.pk_recor"
        "d_waiter  left join so_engage   l              on  l.pk_engage=a.pk_engage  left join SYSTEM_TAV..pu"
        "b_operator m on  m.operatorid=a.pk_record_cash  left join bd_cashcls  n              on  n.clscode=a"
        ".clscode and n.pk_corp=a.pk_corp  where a.pk_consume_account in (";

// The select list and joins of the item query, up to "in (".
const char* const kItemSelect =
        "select a.pk_consume,a.discount,a.pk_grcons,a.grname,a.consumenum,isnull(a.amount,0)-isnull(a.canamou"
        "nt,0) realamount,a.pk_consume_account,a.pk_soures,a.pkcons,a.amount,a.price,a.unitcode,a.remarks,a.o"
        "rdtime,a.pk_record_order,a.ordsta,a.pk_record,a.pk_res,a.issp,a.serfeemoney,a.addmoney,a.summomney,a"
        ".isshare,a.isover,a.oveamount,a.canamount,a.canreason,a.pk_record_cancel,a.pk_record_present,a.pk_re"
        "cord_updamount,a.conamount,a.isaccupdprice,a.pk_record_updprice,a.isprint,a.ismend,a.mendegree,a.ist"
        "ransfer,a.pk_record_tran,a.consource,case right(a.consource,1) when 0 then '点单' when 1 then '加单' whe"
        "n 2 then '退单' when 4 then '赠送' when 5 then '加赠' end consourcename,a.pk_consume_account_sou,a.prtcode"
        ",d.name ordername,e.name cancelname,f.name presentname,g.name updamountname,h.name updpricename,i.na"
        "me tranname,j.conscode,j.consname,j.ispresent,j.ismodiprice,j.isreququantity,j.isservicefee,j.isgrpc"
        "ons,j.ismodigrpprice,j.isrelatedcons,j.isconsme,j.isspp,j.isseason,k.unitname,l.prtname,n.name recor"
        "dname,m.resname,m.rescode,k.scalefactor,a.istitleprint,k.propertygroup,case isnull(k.unitrule,'N') w"
        "hen 'Y' then k.timelength else -1 end valinterval,timeaffirm,pk_record_can,contime,p.name canname,is"
        "select,case when isnull(k.unitrule,'N')<>'Y' or isnull(a.timeaffirm,'')='Y' then 0 else k.timelength"
        "-datediff(minute,a.begintime,getdate()) end consumetime,case isnull(r.maxdiscount,0) when 100 then '"
        "不打折' else '' end disname,j.assistunit,k.propertygroup,k.scalefactor from so_consume_his a left join "
        "so_consume_account_his b  on  b.pk_consume_account=a.pk_consume_account left join SYSTEM_TAV..pub_op"
        "erator d on  d.operatorid=a.pk_record_order  left join SYSTEM_TAV..pub_operator e on  e.operatorid=a"
        ".pk_record_cancel left join SYSTEM_TAV..pub_operator f on  f.operatorid=a.pk_record_present left joi"
        "n SYSTEM_TAV..pub_operator g on  g.operatorid=a.pk_record_updamount left join SYSTEM_TAV..pub_operat"
        "or h on  h.operatorid=a.pk_record_updprice left join SYSTEM_TAV..pub_operator i on  i.operatorid=a.p"
        "k_record_tran left join SYSTEM_TAV..pub_operator p on  p.operatorid=a.pk_record_can left join bd_con"
        "s  j on j.pkcons=a.pkcons left join bd_unit  k on k.unitcode=a.unitcode   and b.pk_corp=k.pk_corp le"
        "ft join bd_prt   l on l.prtcode=a.prtcode  and b.pk_corp=l.pk_corp left join bd_employee n   on  n.p"
        "k_record=a.pk_record left join bd_res  m   on  m.pk_res=a.pk_res  left join bd_cons r on r.pkcons=a."
        "pkcons where a.pk_consume_account in (";

}  // namespace

// Each key is quoted on its own before the join, so a quote inside a key cannot end the literal
// early. The early return makes "in ('')" for an empty set.
QString AccountList(const QStringList& keys) {
    if (keys.isEmpty()) return QStringLiteral("''");
    QStringList quoted;
    quoted.reserve(keys.size());
    for (const QString& k : keys) quoted << q(k);
    return quoted.join(QLatin1Char(','));
}

// The number is quoted but still used as a `like` pattern, so wildcard characters in it widen the
// match.
QString CheckoutQuery(const QString& number, const QString& corpKey) {
    QString sql = QStringLiteral("select pk_cash from so_shopping where  cashnum like ") + q(number) +
                  QStringLiteral(" and pk_corp=") + q(corpKey);
    // An empty number would make `like ''`. The extra "1<>1" condition makes the query return no
    // rows while staying valid SQL.
    if (number.isEmpty()) sql += QStringLiteral(" and 1<>1");
    return sql;
}

QString AccountKeysQuery(const QString& cashKey) {
    return QStringLiteral("select pk_consume_account from so_consume_account_his where pk_cash=") + q(cashKey);
}

// The prefix ends in "in (", so the account list must be a comma-joined quoted list such as
// AccountList returns. This call adds only the closing parenthesis.
QString HeaderQuery(const QString& accountList) {
    return QString::fromUtf8(kHeaderSelect) + accountList + QStringLiteral(")");
}

// Items come back in order time across every account of the list, not grouped per account.
QString ItemQuery(const QString& accountList) {
    return QString::fromUtf8(kItemSelect) + accountList + QStringLiteral(") order by a.ordtime");
}

// The payment lines are joined to bd_payment by code within the given company, so a line whose
// code has no payment method row for that company is not returned.
QString PaymentQuery(const QString& cashKey, const QString& corpKey) {
    return QStringLiteral(
               "select pk_cash,pk_cash_b,b.paymentcode,b.paymentname,a.money,a.cardno,a.bank,a.accounts from "
               "so_shopping_b a,bd_payment b where a.pk_cash in  (select pk_cash from so_shopping where pk_cash=") +
           q(cashKey) + QStringLiteral(") and  a.paymentcode=b.paymentcode and b.pk_corp=") + q(corpKey);
}

// sum() gives one row with a null value when the checkout has no payment lines. The window checks
// for that null rather than for an empty result.
QString PaymentTotalQuery(const QString& cashKey) {
    return QStringLiteral(" select sum(money) from so_shopping_b where pk_cash=") + q(cashKey);
}

QString CashNumberQuery(const QString& cashKey) {
    return QStringLiteral("select cashnum from so_shopping where pk_cash=") + q(cashKey);
}

// isnull turns a missing tax into 0, but a checkout key that matches no row still gives no row at
// all.
QString TaxQuery(const QString& cashKey) {
    return QStringLiteral("select isnull(invaddmoney,0) invaddmoney from so_shopping where pk_cash=") + q(cashKey);
}

// Each column is summed with its nulls read as 0 and wrapped again in isnull. For an empty list
// such as "''" the query still returns one row of zeros.
QString MoneyTotalsQuery(const QString& accountList) {
    return QStringLiteral(
               "select isnull(sum(isnull(conmoney,0)),0) conmoney,isnull(sum(isnull(resmoney,0)),0) resmoney,"
               "isnull(sum(isnull(premoney,0)),0) premoney,isnull(sum(isnull(serfeemoney,0)),0) serfeemoney,"
               "isnull(sum(isnull(dismantissa,0)),0) dismantissa,isnull(sum(isnull(othmoney,0)),0) othmoney,"
               "isnull(sum(isnull(dismoney,0)),0) dismoney,isnull(sum(isnull(paymoney,0)),0) paymoney from "
               "so_consume_account_his where pk_consume_account in (") +
           accountList + QStringLiteral(")");
}

// The three texts must run in this order. The third computes paymoney from the conmoney and
// premoney that the first two have just written. Example: conmoney 100, premoney 20, othmoney 0,
// resmoney 50, serfeemoney 10, dismoney 5, dismantissa 0 gives paymoney 100 - 20 + 0 + 50 + 10 - 5
// + 0 = 135.
QStringList RecomputeStatements(const QString& accountKey) {
    const QString k = q(accountKey);
    return {QStringLiteral("update so_consume_account_his set conmoney=  (select isnull(sum(isnull(summomney,0)),0) "
                           "summomney from so_consume_his   where pk_consume_account=") +
                k + QStringLiteral(") where pk_consume_account=") + k,
            QStringLiteral("update so_consume_account_his set premoney=  (select isnull(sum(isnull(summomney,0)),0) "
                           "summomney from so_consume_his where pk_consume_account=") +
                k +
                QStringLiteral(" and   (right(consource,1)=4 or right(consource,1)=5)) where pk_consume_account=") + k,
            QStringLiteral(" update so_consume_account_his set paymoney=isnull(conmoney,0)-isnull(premoney,0)+"
                           "isnull(othmoney,0)+isnull(resmoney,0)+isnull(serfeemoney,0)-isnull(dismoney,0)+"
                           "isnull(dismantissa,0)   where pk_consume_account=") +
                k};
}

// This returns the same one-row sum as MoneyTotalsQuery, but for othmoney alone. settleTotals
// compares it with the other amount shown in the window.
QString OtherSumQuery(const QString& accountList) {
    return QStringLiteral("select isnull(sum(isnull(othmoney,0)),0) othmoney from so_consume_account_his "
                          "where pk_consume_account in (") +
           accountList + QStringLiteral(")");
}

QString SettleSumsQuery(const QString& accountList) {
    return QStringLiteral("select isnull(sum(isnull(othmoney,0)),0) othmoney,isnull(sum(isnull(paymoney,0)),0) paymoney "
                          "from so_consume_account_his where pk_consume_account in (") +
           accountList + QStringLiteral(")");
}

// Unlike TaxQuery, no isnull is applied here, so a null tax reaches the caller as null.
QString InvoiceTaxQuery(const QString& cashKey) {
    return QStringLiteral("select invaddmoney from so_shopping where pk_cash=") + q(cashKey);
}

// The share text is spliced in unquoted as a number, so it must be a decimal text such as
// ShareText returns. The same share is added to both paymoney and othmoney of every listed
// account.
QString ShareOtherUpdate(const QString& share, const QString& accountList) {
    return QStringLiteral("update so_consume_account_his set paymoney=paymoney+") + share +
           QStringLiteral(",othmoney=othmoney+") + share + QStringLiteral(" where pk_consume_account in (") +
           accountList + QStringLiteral(")");
}

// Each amount is written with the padding of Fixed20x8, for example "conmoney=
// 1.50000000". The server reads this as a number.
QString CheckoutTotalsUpdate(const CheckoutTotals& t, const QString& cashKey) {
    return QStringLiteral("update so_shopping set conmoney=") + Fixed20x8(t.conmoney) +
           QStringLiteral(",discount=") + Fixed20x8(t.discount) + QStringLiteral(",premoney=") +
           Fixed20x8(t.premoney) + QStringLiteral(",dismant=") + Fixed20x8(t.dismant) +
           QStringLiteral(",accmoney=") + Fixed20x8(t.accmoney) + QStringLiteral(",serfeemoney=") +
           Fixed20x8(t.serfeemoney) + QStringLiteral(",othmoney=") + Fixed20x8(t.othmoney) +
           QStringLiteral(",resmoney=") + Fixed20x8(t.resmoney) + QStringLiteral(" where pk_cash=") + q(cashKey);
}

// This is two statements in one text: the guest key and name of every listed account, then the
// guest name alone on the checkout.
QString GuestUpdate(const QString& guestKey, const QString& guestName, const QString& accountList,
                    const QString& cashKey) {
    return QStringLiteral("update so_consume_account_his set pk_guest=") + q(guestKey) + QStringLiteral(",guestname=") +
           q(guestName) + QStringLiteral(" where pk_consume_account in (") + accountList +
           QStringLiteral(") update so_shopping set guestname=") + q(guestName) + QStringLiteral(" where pk_cash=") +
           q(cashKey);
}

QString SalespersonUpdate(const QString& employeeKey, const QString& accountList) {
    return QStringLiteral("update so_consume_account_his set pk_record_sale=") + q(employeeKey) +
           QStringLiteral(" where pk_consume_account in (") + accountList + QStringLiteral(")");
}

QString WaiterUpdate(const QString& employeeKey, const QString& accountList) {
    return QStringLiteral("update so_consume_account_his set pk_record_waiter=") + q(employeeKey) +
           QStringLiteral(" where pk_consume_account in (") + accountList + QStringLiteral(")");
}

// Payment lines and items are deleted by their own key only, without checking which checkout they
// belong to.
QString PaymentLineDelete(const QString& lineKey) {
    return QStringLiteral(" Delete so_shopping_b where pk_cash_b=") + q(lineKey);
}

QString ItemDelete(const QString& itemKey) {
    return QStringLiteral(" delete so_consume_his where pk_consume=") + q(itemKey);
}

// Only the amount of the line changes; its payment code and checkout stay as they are.
QString PaymentLineAmountUpdate(const QString& lineKey, Money amount) {
    return QStringLiteral("update so_shopping_b set money=") + Fixed20x8(amount) + QStringLiteral(" where pk_cash_b=") +
           q(lineKey);
}

QString PaymentLineInsert(const QString& lineKey, const QString& cashKey, const QString& paymentCode, Money amount) {
    return QStringLiteral("insert into so_shopping_b (pk_cash_b,pk_cash,paymentcode,money) values (") + q(lineKey) +
           QLatin1Char(',') + q(cashKey) + QLatin1Char(',') + q(paymentCode) + QLatin1Char(',') + Fixed20x8(amount) +
           QStringLiteral(")");
}

namespace {

// A count of 10^-8 units in "%20.8f" form.
QString fixed20x8(__int128 units) {
    // 10^8 units make one whole, so the remainder is the eight decimals and the quotient is the
    // integer part.
    constexpr __int128 kScale = 100000000;
    const bool negative = units < 0;
    // For a negative value, -(units + 1) + 1 takes the magnitude without negating the most
    // negative __int128 directly. Example: -50000000 becomes 50000000.
    unsigned __int128 m = negative ? static_cast<unsigned __int128>(-(units + 1)) + 1 : static_cast<unsigned __int128>(units);
    // Example: m = 150000000 gives a fraction of 50000000 and a whole part of 1.
    const quint64 fraction = quint64(m % kScale);
    m /= kScale;
    QString whole;
    // The do-while writes at least one digit, so a value below one whole gets "0" before the
    // point.
    do {
        whole.prepend(QChar(u'0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    const QString text = (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') +
                         QStringLiteral("%1").arg(fraction, 8, 10, QLatin1Char('0'));
    // The text is padded on the left to 20 characters. A longer text is kept whole, because
    // rightJustified only truncates when asked to.
    return text.rightJustified(20, QLatin1Char(' '));
}

}  // namespace

// raw() counts 10^-4 units, so multiplying by 10^4 gives 10^-8 units. Example: raw 15000 (1.5000)
// becomes 150000000, which prints as "          1.50000000".
QString Fixed20x8(Money amount) { return fixed20x8(__int128(amount.raw()) * 10000); }

QString ShareText(Money difference, int accounts) {
    // With no accounts the share is "          0.00000000", and nothing is divided by zero.
    if (accounts <= 0) return fixed20x8(0);
    // In 10^-8 units the difference is raw * 10^4; divide with halves away from zero.
    const __int128 total = __int128(difference.raw()) * 10000;
    const __int128 n = accounts;
    __int128 quotient = total / n;
    const __int128 rest = total % n;
    // This rounds half away from zero using the remainder. Example: -0.0002 over 3 gives total
    // -2000000, quotient -666666 and rest -2; since 2*2 >= 3 the quotient becomes -666667, which
    // prints as "         -0.00666667".
    if (2 * (rest < 0 ? -rest : rest) >= n) quotient += total < 0 ? -1 : 1;
    return fixed20x8(quotient);
}

// The inputs are copied because remove() changes the string it is called on. Thousands separators
// are stripped before parsing, so "1,234.50" and "1234.5" compare equal.
bool Balanced(const QString& closeAmount, const QString& paymentTotal) {
    bool ok1 = true, ok2 = true;
    QString a = closeAmount, b = paymentTotal;
    const Money close = Money::parse(a.remove(QLatin1Char(',')), &ok1);
    const Money paid = Money::parse(b.remove(QLatin1Char(',')), &ok2);
    // If either text does not parse, the check reports unbalanced rather than raising.
    if (!ok1 || !ok2) return false;
    // Four decimals are kept, so "more than 0.00001 apart" is "not equal".
    return close == paid;
}

}  // namespace arap::client::hisaccount
