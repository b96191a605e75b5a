-- Functions and catalogue views a company database on PostgreSQL holds besides its tables: the
-- same names the translated statements call on the embedded database, so a statement is
-- spelled alike for both. Created with the schema, in its transaction.

CREATE EXTENSION IF NOT EXISTS citext;

-- A new key: 36 characters, upper case, as newid() gives on the embedded database.
CREATE OR REPLACE FUNCTION newid() RETURNS citext LANGUAGE sql VOLATILE
    AS $$ SELECT upper(gen_random_uuid()::text)::citext $$;

CREATE OR REPLACE FUNCTION getdate() RETURNS citext LANGUAGE sql STABLE
    AS $$ SELECT to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')::citext $$;

-- Exact decimals are numeric here: rounding to the scale of the type is all that is left to do.
CREATE OR REPLACE FUNCTION tsql_dround(x numeric, scale integer) RETURNS numeric LANGUAGE sql IMMUTABLE
    AS $$ SELECT round(x, scale) $$;
CREATE OR REPLACE FUNCTION tsql_dround(x double precision, scale integer) RETURNS numeric LANGUAGE sql IMMUTABLE
    AS $$ SELECT round(x::numeric, scale) $$;

CREATE OR REPLACE FUNCTION tsql_dsum_final(s numeric, scale integer) RETURNS numeric LANGUAGE sql IMMUTABLE
    AS $$ SELECT round(s, scale) $$;
CREATE OR REPLACE FUNCTION tsql_dsum_step(state numeric[], x numeric, scale integer) RETURNS numeric[] LANGUAGE sql IMMUTABLE
    AS $$ SELECT CASE WHEN x IS NULL THEN state
                      WHEN state IS NULL THEN ARRAY[x, scale]
                      ELSE ARRAY[state[1] + x, scale] END $$;
CREATE OR REPLACE FUNCTION tsql_dsum_end(state numeric[]) RETURNS numeric LANGUAGE sql IMMUTABLE
    AS $$ SELECT round(state[1], state[2]::integer) $$;
CREATE OR REPLACE AGGREGATE tsql_dsum(numeric, integer) (
    SFUNC = tsql_dsum_step, STYPE = numeric[], FINALFUNC = tsql_dsum_end);

-- ifnull(a, b): the embedded database's name for coalesce of two values.
CREATE OR REPLACE FUNCTION ifnull(a anycompatible, b anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE
    AS $$ SELECT coalesce(a, b) $$;
CREATE OR REPLACE FUNCTION ifnull(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE
    AS $$ SELECT coalesce(a, b) $$;
-- A text column with a text: still compared without regard to case.
CREATE OR REPLACE FUNCTION ifnull(a citext, b citext) RETURNS citext LANGUAGE sql IMMUTABLE
    AS $$ SELECT coalesce(a, b) $$;

-- A text read as a number the way the dialect converts one: blanks around it allowed, a blank
-- text is 0, anything else that is no number fails with the dialect's message.
CREATE OR REPLACE FUNCTION tsql_textnum(x text, target text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF x IS NULL THEN RETURN NULL; END IF;
    IF trim(x) = '' THEN RETURN 0; END IF;
    RETURN trim(x)::numeric;
EXCEPTION WHEN invalid_text_representation THEN
    IF target = 'float' THEN RAISE EXCEPTION 'Error converting data type varchar to float.'; END IF;
    RAISE EXCEPTION 'Conversion failed when converting the varchar value ''%'' to data type int.', x;
END $$;

CREATE OR REPLACE FUNCTION tsql_num(x text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT tsql_textnum(x, 'numeric') $$;
CREATE OR REPLACE FUNCTION tsql_num(x numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION tsql_num(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;

-- "+" of values whose types the statement does not show: texts join, a text and a number add
-- with the text read as a number, numbers add.
CREATE OR REPLACE FUNCTION tsql_add(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT a || b $$;
CREATE OR REPLACE FUNCTION tsql_add(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION tsql_add(a text, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT tsql_textnum(a, 'numeric') + b $$;
CREATE OR REPLACE FUNCTION tsql_add(a numeric, b text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT a + tsql_textnum(b, 'numeric') $$;

-- a / b: whole numbers divide to a whole number when whole is 1; a zero divisor is an error.
CREATE OR REPLACE FUNCTION tsql_div(a numeric, b numeric, whole integer) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
    IF b = 0 THEN RAISE EXCEPTION 'Divide by zero error encountered.'; END IF;
    IF whole = 1 AND scale(a) = 0 AND scale(b) = 0 THEN RETURN trunc(a / b); END IF;
    RETURN a / b;
END $$;
-- Whole numbers and decimals of every width meet the numeric division above exactly, so that a
-- float (below) never takes them: PostgreSQL would otherwise prefer double precision for two
-- whole numbers.
DO $$
DECLARE
    a text;
    b text;
BEGIN
    FOREACH a IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric'] LOOP
        FOREACH b IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric'] LOOP
            IF a <> 'numeric' OR b <> 'numeric' THEN
                EXECUTE format('CREATE OR REPLACE FUNCTION tsql_div(a %s, b %s, whole integer) RETURNS numeric '
                               'LANGUAGE sql IMMUTABLE AS $f$ SELECT tsql_div(a::numeric, b::numeric, whole) $f$', a, b);
            END IF;
        END LOOP;
    END LOOP;
END $$;
-- A float divides as a float (a float column, a conversion to float or real).
CREATE OR REPLACE FUNCTION tsql_div(a double precision, b double precision, whole integer) RETURNS double precision
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
    IF b = 0 THEN RAISE EXCEPTION 'Divide by zero error encountered.'; END IF;
    RETURN a / b;
END $$;
CREATE OR REPLACE FUNCTION tsql_div(a text, b numeric, whole integer) RETURNS numeric LANGUAGE sql IMMUTABLE
    AS $$ SELECT tsql_div(tsql_textnum(a, 'numeric'), b, 0) $$;
CREATE OR REPLACE FUNCTION tsql_div(a numeric, b text, whole integer) RETURNS numeric LANGUAGE sql IMMUTABLE
    AS $$ SELECT tsql_div(a, tsql_textnum(b, 'numeric'), 0) $$;

-- round(x, n): half away from zero, as numeric rounds.
CREATE OR REPLACE FUNCTION tsql_round(x numeric, n integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT round(x, n) $$;
CREATE OR REPLACE FUNCTION tsql_round(x double precision, n integer) RETURNS double precision LANGUAGE sql IMMUTABLE
    AS $$ SELECT round(x::numeric, n)::double precision $$;
CREATE OR REPLACE FUNCTION tsql_round(x text, n integer) RETURNS numeric LANGUAGE sql IMMUTABLE
    AS $$ SELECT round(tsql_textnum(x, 'float'), n) $$;

-- Texts: len ignores trailing blanks; positions count from 1.
CREATE OR REPLACE FUNCTION tsql_len(x text) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT length(rtrim(x, ' '))::bigint $$;
CREATE OR REPLACE FUNCTION tsql_len(x numeric) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT length(x::text)::bigint $$;
CREATE OR REPLACE FUNCTION tsql_left(x text, n bigint) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF n < 0 THEN RAISE EXCEPTION 'Invalid length parameter passed to the left function.'; END IF;
    RETURN left(x, n::integer);
END $$;
CREATE OR REPLACE FUNCTION tsql_right(x text, n bigint) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF n < 0 THEN RAISE EXCEPTION 'Invalid length parameter passed to the right function.'; END IF;
    RETURN right(x, n::integer);
END $$;
CREATE OR REPLACE FUNCTION tsql_substring(x text, s bigint, n bigint) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF n < 0 THEN RAISE EXCEPTION 'Invalid length parameter passed to the substring function.'; END IF;
    RETURN substring(x FROM s::integer FOR n::integer);
END $$;
CREATE OR REPLACE FUNCTION tsql_charindex(f text, x text, s bigint DEFAULT 1) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE from_pos integer := greatest(coalesce(s, 1), 1)::integer; p integer;
BEGIN
    IF f IS NULL OR x IS NULL THEN RETURN NULL; END IF;
    IF f = '' THEN RETURN 0; END IF;
    p := position(lower(f) IN lower(substring(x FROM from_pos)));
    RETURN CASE WHEN p = 0 THEN 0 ELSE p + from_pos - 1 END;
END $$;
CREATE OR REPLACE FUNCTION tsql_replace(x text, a text, b text) RETURNS text LANGUAGE sql IMMUTABLE
    AS $$ SELECT CASE WHEN a = '' THEN x ELSE
              regexp_replace(x, regexp_replace(a, '([.^$|()\[\]{}*+?\\])', '\\\1', 'g'), replace(b, '\', '\\'), 'gi') END $$;

-- Dates are texts "yyyy-mm-dd[ hh:mm:ss[.fff]]"; a blank text is 1900-01-01.
CREATE OR REPLACE FUNCTION tsql_ts(x text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF x IS NULL THEN RETURN NULL; END IF;
    IF trim(x) = '' THEN RETURN timestamp '1900-01-01'; END IF;
    RETURN trim(x)::timestamp;
EXCEPTION WHEN others THEN
    RAISE EXCEPTION 'Conversion failed when converting date and/or time from character string.';
END $$;
CREATE OR REPLACE FUNCTION tsql_ts(x numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE
    AS $$ SELECT timestamp '1900-01-01' + x * interval '1 day' $$;
CREATE OR REPLACE FUNCTION tsql_tstext(t timestamp, date_only boolean) RETURNS citext LANGUAGE sql IMMUTABLE AS $$
    SELECT (CASE WHEN date_only THEN to_char(t, 'YYYY-MM-DD')
                 WHEN extract(milliseconds FROM t)::numeric % 1000 <> 0 THEN to_char(t, 'YYYY-MM-DD HH24:MI:SS.MS')
                 ELSE to_char(t, 'YYYY-MM-DD HH24:MI:SS') END)::citext $$;

CREATE OR REPLACE FUNCTION tsql_datepart(part text, x text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE t timestamp := tsql_ts(x); jan1 date;
BEGIN
    IF t IS NULL OR part IS NULL THEN RETURN NULL; END IF;
    CASE part
        WHEN 'year' THEN RETURN extract(year FROM t);
        WHEN 'quarter' THEN RETURN extract(quarter FROM t);
        WHEN 'month' THEN RETURN extract(month FROM t);
        WHEN 'dayofyear' THEN RETURN extract(doy FROM t);
        WHEN 'day' THEN RETURN extract(day FROM t);
        WHEN 'weekday' THEN RETURN extract(dow FROM t) + 1;
        WHEN 'week' THEN
            jan1 := date_trunc('year', t)::date;
            RETURN (t::date - jan1 + extract(dow FROM jan1)::integer) / 7 + 1;
        WHEN 'hour' THEN RETURN extract(hour FROM t);
        WHEN 'minute' THEN RETURN extract(minute FROM t);
        WHEN 'second' THEN RETURN floor(extract(second FROM t));
        WHEN 'millisecond' THEN RETURN floor(extract(milliseconds FROM t))::bigint % 1000;
        ELSE RAISE EXCEPTION 'datepart: unknown date part %', part;
    END CASE;
END $$;

CREATE OR REPLACE FUNCTION tsql_datediff(part text, a text, b text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE x timestamp := tsql_ts(a); y timestamp := tsql_ts(b);
BEGIN
    IF x IS NULL OR y IS NULL OR part IS NULL THEN RETURN NULL; END IF;
    CASE part
        WHEN 'year' THEN RETURN extract(year FROM y) - extract(year FROM x);
        WHEN 'quarter' THEN RETURN (extract(year FROM y) * 4 + extract(quarter FROM y)) - (extract(year FROM x) * 4 + extract(quarter FROM x));
        WHEN 'month' THEN RETURN (extract(year FROM y) * 12 + extract(month FROM y)) - (extract(year FROM x) * 12 + extract(month FROM x));
        WHEN 'day', 'dayofyear', 'weekday' THEN RETURN y::date - x::date;
        WHEN 'week' THEN RETURN ((y::date - extract(dow FROM y)::integer) - (x::date - extract(dow FROM x)::integer)) / 7;
        WHEN 'hour' THEN RETURN floor(extract(epoch FROM date_trunc('hour', y)) / 3600) - floor(extract(epoch FROM date_trunc('hour', x)) / 3600);
        WHEN 'minute' THEN RETURN floor(extract(epoch FROM date_trunc('minute', y)) / 60) - floor(extract(epoch FROM date_trunc('minute', x)) / 60);
        WHEN 'second' THEN RETURN floor(extract(epoch FROM date_trunc('second', y))) - floor(extract(epoch FROM date_trunc('second', x)));
        WHEN 'millisecond' THEN RETURN floor(extract(epoch FROM y) * 1000) - floor(extract(epoch FROM x) * 1000);
        ELSE RAISE EXCEPTION 'datediff: unknown date part %', part;
    END CASE;
END $$;

CREATE OR REPLACE FUNCTION tsql_dateadd(part text, n numeric, x text) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE t timestamp := tsql_ts(x); k bigint := trunc(n);
BEGIN
    IF t IS NULL OR n IS NULL OR part IS NULL THEN RETURN NULL; END IF;
    CASE part
        WHEN 'year' THEN t := t + k * interval '1 year';
        WHEN 'quarter' THEN t := t + k * interval '3 months';
        WHEN 'month' THEN t := t + k * interval '1 month';
        WHEN 'day', 'dayofyear', 'weekday' THEN t := t + k * interval '1 day';
        WHEN 'week' THEN t := t + k * interval '7 days';
        WHEN 'hour' THEN t := t + k * interval '1 hour';
        WHEN 'minute' THEN t := t + k * interval '1 minute';
        WHEN 'second' THEN t := t + k * interval '1 second';
        WHEN 'millisecond' THEN t := t + k * interval '1 millisecond';
        ELSE RAISE EXCEPTION 'dateadd: unknown date part %', part;
    END CASE;
    IF t < timestamp '0001-01-01' OR t >= timestamp '10000-01-01' THEN
        RAISE EXCEPTION 'Adding a value to a ''datetime'' column caused an overflow.';
    END IF;
    RETURN tsql_tstext(t, false);
EXCEPTION WHEN datetime_field_overflow THEN
    RAISE EXCEPTION 'Adding a value to a ''datetime'' column caused an overflow.';
END $$;

-- convert(varchar(n), x [, style]).
CREATE OR REPLACE FUNCTION tsql_style(t timestamp, style integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE style
        WHEN 1 THEN to_char(t, 'MM/DD/YY') WHEN 101 THEN to_char(t, 'MM/DD/YYYY')
        WHEN 2 THEN to_char(t, 'YY.MM.DD') WHEN 102 THEN to_char(t, 'YYYY.MM.DD')
        WHEN 3 THEN to_char(t, 'DD/MM/YY') WHEN 103 THEN to_char(t, 'DD/MM/YYYY')
        WHEN 4 THEN to_char(t, 'DD.MM.YY') WHEN 104 THEN to_char(t, 'DD.MM.YYYY')
        WHEN 5 THEN to_char(t, 'DD-MM-YY') WHEN 105 THEN to_char(t, 'DD-MM-YYYY')
        WHEN 8 THEN to_char(t, 'HH24:MI:SS') WHEN 108 THEN to_char(t, 'HH24:MI:SS')
        WHEN 10 THEN to_char(t, 'MM-DD-YY') WHEN 110 THEN to_char(t, 'MM-DD-YYYY')
        WHEN 11 THEN to_char(t, 'YY/MM/DD') WHEN 111 THEN to_char(t, 'YYYY/MM/DD')
        WHEN 12 THEN to_char(t, 'YYMMDD') WHEN 112 THEN to_char(t, 'YYYYMMDD')
        WHEN 20 THEN to_char(t, 'YYYY-MM-DD HH24:MI:SS') WHEN 120 THEN to_char(t, 'YYYY-MM-DD HH24:MI:SS')
        WHEN 21 THEN to_char(t, 'YYYY-MM-DD HH24:MI:SS.MS') WHEN 121 THEN to_char(t, 'YYYY-MM-DD HH24:MI:SS.MS')
        WHEN 23 THEN to_char(t, 'YYYY-MM-DD')
        WHEN 126 THEN to_char(t, 'YYYY-MM-DD"T"HH24:MI:SS.MS')
        ELSE rtrim(to_char(t, 'Mon DD YYYY HH12:MIAM')) END $$;
CREATE OR REPLACE FUNCTION tsql_str(x text, len integer, pad integer, style integer) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE s text := x;
BEGIN
    IF x IS NULL THEN RETURN NULL; END IF;
    IF style IS NOT NULL AND trim(x) <> '' THEN
        BEGIN
            s := tsql_style(tsql_ts(x), style);
        EXCEPTION WHEN others THEN
            s := x;
        END;
    END IF;
    IF len >= 0 AND length(s) > len THEN s := left(s, len); END IF;
    IF pad <> 0 AND len > 0 AND length(s) < len THEN s := rpad(s, len); END IF;
    RETURN s;
END $$;
CREATE OR REPLACE FUNCTION tsql_str(x numeric, len integer, pad integer, style integer) RETURNS citext LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE s text := trim_scale(x)::text;
BEGIN
    IF x IS NULL THEN RETURN NULL; END IF;
    IF len >= 0 AND length(s) > len THEN
        IF scale(x) = 0 THEN s := '*';
        ELSE RAISE EXCEPTION 'Arithmetic overflow error converting numeric to data type varchar.'; END IF;
    END IF;
    IF pad <> 0 AND len > 0 AND length(s) < len THEN s := rpad(s, len); END IF;
    RETURN s;
END $$;
CREATE OR REPLACE FUNCTION tsql_str(x double precision, len integer, pad integer, style integer) RETURNS citext LANGUAGE sql IMMUTABLE
    AS $$ SELECT tsql_str(x::numeric, len, pad, style) $$;

-- cast / convert to whole numbers, decimals, floats and dates.
CREATE OR REPLACE FUNCTION tsql_int(x text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF x IS NULL THEN RETURN NULL; END IF;
    IF trim(x) = '' THEN RETURN 0; END IF;
    RETURN trim(x)::bigint;
EXCEPTION WHEN invalid_text_representation THEN
    RAISE EXCEPTION 'Conversion failed when converting the value ''%'' to data type int.', x;
END $$;
CREATE OR REPLACE FUNCTION tsql_int(x numeric) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(x)::bigint $$;
CREATE OR REPLACE FUNCTION tsql_int(x double precision) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(x)::bigint $$;
CREATE OR REPLACE FUNCTION tsql_dec(x numeric, s integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT round(x, s) $$;
CREATE OR REPLACE FUNCTION tsql_dec(x double precision, s integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT round(x::numeric, s) $$;
CREATE OR REPLACE FUNCTION tsql_dec(x text, s integer) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF x IS NULL THEN RETURN NULL; END IF;
    RETURN round(trim(x)::numeric, s);
EXCEPTION WHEN invalid_text_representation THEN
    RAISE EXCEPTION 'Error converting the value ''%'' to data type numeric.', x;
END $$;
CREATE OR REPLACE FUNCTION tsql_float(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION tsql_float(x text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF x IS NULL THEN RETURN NULL; END IF;
    RETURN trim(x)::double precision;
EXCEPTION WHEN invalid_text_representation THEN
    RAISE EXCEPTION 'Error converting the value ''%'' to data type float.', x;
END $$;
CREATE OR REPLACE FUNCTION tsql_datetime(x text, date_only integer) RETURNS citext LANGUAGE sql IMMUTABLE
    AS $$ SELECT tsql_tstext(tsql_ts(x), date_only <> 0) $$;
CREATE OR REPLACE FUNCTION tsql_datetime(x numeric, date_only integer) RETURNS citext LANGUAGE sql IMMUTABLE
    AS $$ SELECT tsql_tstext(tsql_ts(x), date_only <> 0) $$;

-- LIKE with the dialect's character classes ([a-c], [^0-9]); letter case does not matter.
CREATE OR REPLACE FUNCTION tsql_like(v text, pattern text, esc text DEFAULT NULL) RETURNS boolean LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE re text := '^'; i integer := 1; n integer := length(pattern); c text; j integer;
BEGIN
    IF v IS NULL OR pattern IS NULL THEN RETURN NULL; END IF;
    WHILE i <= n LOOP
        c := substr(pattern, i, 1);
        IF esc IS NOT NULL AND c = esc AND i < n THEN
            i := i + 1;
            re := re || regexp_replace(substr(pattern, i, 1), '([.^$|()\[\]{}*+?\\-])', '\\\1', 'g');
        ELSIF c = '%' THEN re := re || '.*';
        ELSIF c = '_' THEN re := re || '.';
        ELSIF c = '[' AND position(']' IN substr(pattern, i + 1)) > 0 THEN
            j := i + position(']' IN substr(pattern, i + 1));
            re := re || '[' || replace(substr(pattern, i + 1, j - i - 1), '\', '\\') || ']';
            i := j;
        ELSE
            re := re || regexp_replace(c, '([.^$|()\[\]{}*+?\\-])', '\\\1', 'g');
        END IF;
        i := i + 1;
    END LOOP;
    RETURN v ~* (re || '$');
END $$;

-- Catalogue views in the shape of the dialect's catalogue.
CREATE OR REPLACE VIEW sysobjects AS
    SELECT table_name::citext AS id, table_name::citext AS name,
           (CASE table_type WHEN 'BASE TABLE' THEN 'U' ELSE 'V' END)::citext AS xtype
      FROM information_schema.tables WHERE table_schema = current_schema();
CREATE OR REPLACE VIEW syscolumns AS
    SELECT c.table_name::citext AS id, c.column_name::citext AS name,
           coalesce(col_description(format('%I', c.table_name)::regclass, c.ordinal_position::integer), c.data_type)::citext AS type
      FROM information_schema.columns c WHERE c.table_schema = current_schema();
