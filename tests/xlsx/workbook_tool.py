"""Makes and checks workbooks for the xlsx tests with an independent library.

make <dir>     writes the fixture workbooks into <dir>
check <file>   prints what openpyxl reads from a workbook as JSON
write <file> <json>  writes the rows of a JSON list (a {"dt": iso} object is
                     a date-time cell) into the first sheet of a new workbook
"""
import datetime
import json
import sys
import zipfile

import openpyxl


def make_values(path):
    wb = openpyxl.Workbook()
    first = wb.active
    first.title = "Data"
    first.append(["text", "中文", 12, 12.0, 12.5, True, False])
    first.append([datetime.datetime(2024, 3, 5, 14, 7, 9), datetime.date(2023, 12, 31), datetime.time(8, 30, 15)])
    first["A4"] = "after a gap"
    first["E4"] = -3
    first.append([None, None, "  padded  "])
    # A second sheet placed in front in tab order: it must be the one read.
    front = wb.create_sheet("Front", 0)
    front.append(["front sheet"])
    wb.save(path)


def make_custom_date(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws["A1"] = datetime.datetime(2025, 1, 2, 3, 4, 5)
    ws["A1"].number_format = 'yyyy"年"m"月"d"日" hh:mm'
    ws["A2"] = 45000
    ws["A2"].number_format = "0.00"
    ws["A3"] = 1.5
    ws["A3"].number_format = "[h]:mm:ss"
    wb.save(path)


SHEET_HEAD = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
              'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">')


def write_package(path, sheet_xml, shared=None, extra=None):
    files = {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
        '</Relationships>',
        "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
        '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
        '</Relationships>',
        "xl/worksheets/sheet1.xml": SHEET_HEAD + sheet_xml + "</worksheet>",
    }
    if shared is not None:
        files["xl/sharedStrings.xml"] = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                                         + shared + "</sst>")
    files.update(extra or {})
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in files.items():
            z.writestr(name, text)


def make_hand_made(path):
    # Inline strings, rich shared strings with a phonetic run, cached formula
    # results (number, text, none), an error value and an escaped character.
    shared = ('<si><t>plain</t></si>'
              '<si><r><t>ri</t></r><r><rPr><b/></rPr><t xml:space="preserve">ch </t></r><rPh><t>skip</t></rPh></si>'
              '<si><t>line_x000D_break</t></si>')
    sheet = ('<sheetData>'
             '<row r="1"><c r="A1" t="inlineStr"><is><t>inline &amp; text</t></is></c>'
             '<c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>0</v></c><c r="D1" t="s"><v>2</v></c></row>'
             '<row r="2"><c r="A2"><f>1+2</f><v>3</v></c><c r="B2" t="str"><f>"a"&amp;"b"</f><v>ab</v></c>'
             '<c r="C2"><f>NOW()</f></c><c r="D2" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="E2" t="b"><v>1</v></c></row>'
             '<row><c t="inlineStr"><is><t>no refs</t></is></c><c><v>7</v></c></row>'
             '</sheetData>')
    write_package(path, sheet, shared)


def make_bomb(path):
    # A sheet part that unpacks to 4 MB of blanks from a few kilobytes.
    sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>" + " " * (4 * 1024 * 1024)
    write_package(path, sheet)


def make_bad_xml(path):
    write_package(path, "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData>")


def make_bad_shared_index(path):
    write_package(path, '<sheetData><row r="1"><c r="A1" t="s"><v>9</v></c></row></sheetData>', "<si><t>x</t></si>")


def make_far_cells(path):
    rows = "".join('<row r="%d"><c r="XFD%d"><v>1</v></c></row>' % (r, r) for r in range(1, 200))
    write_package(path, "<sheetData>" + rows + "</sheetData>")


def make_no_workbook(path):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("hello.txt", "not a workbook")


def make(folder):
    make_values(folder + "/values.xlsx")
    make_custom_date(folder + "/custom_date.xlsx")
    make_hand_made(folder + "/hand_made.xlsx")
    make_bomb(folder + "/bomb.xlsx")
    make_bad_xml(folder + "/bad_xml.xlsx")
    make_bad_shared_index(folder + "/bad_shared.xlsx")
    make_far_cells(folder + "/far_cells.xlsx")
    make_no_workbook(folder + "/no_workbook.xlsx")
    with open(folder + "/values.xlsx", "rb") as f:
        data = f.read()
    with open(folder + "/truncated.xlsx", "wb") as f:
        f.write(data[: len(data) // 2])
    with open(folder + "/text.xlsx", "w") as f:
        f.write("just text\n")


def plain(value):
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    return value


def check(path):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    out = {
        "sheets": wb.sheetnames,
        "freeze": ws.freeze_panes,
        "rows": [[plain(c.value) for c in row] for row in ws.iter_rows()],
        "bold": [[bool(c.font and c.font.b) for c in row] for row in ws.iter_rows()],
        "widths": {k: ws.column_dimensions[k].width for k in ("A", "B", "C")},
    }
    print(json.dumps(out, ensure_ascii=False))


def write(path, rows_json):
    wb = openpyxl.Workbook()
    ws = wb.active
    for row in json.loads(rows_json):
        ws.append([datetime.datetime.fromisoformat(v["dt"]) if isinstance(v, dict) else v for v in row])
    wb.save(path)


if __name__ == "__main__":
    {"make": make, "check": check, "write": write}[sys.argv[1]](*sys.argv[2:])
