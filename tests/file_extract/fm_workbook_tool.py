"""Makes and reads workbooks for the file-management grid tests with openpyxl.

make <dir>     writes the fixture workbooks into <dir>
check <file>   prints the first sheet's title and cells (type, value) as JSON
"""
import datetime
import json
import sys

import openpyxl

HEADERS = ["路径/关键字", "文件名/新文件名", "文件夹", "查看文件", "文件内容"]


def make(folder):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["  " + h + " " for h in HEADERS])
    ws.append([42, 2.5, 5.0, 1e-05, 1.5e16])
    ws.append([True, datetime.datetime(2024, 1, 31), datetime.time(8, 30, 15), None, "#N/A"])
    ws.append([])
    ws.append(["   ", None, "\u3000"])
    ws.append(["text", datetime.datetime(2024, 5, 6, 7, 8, 9, 250000)])
    ws["C6"] = datetime.timedelta(days=1, hours=2, minutes=3, seconds=4)
    ws["C6"].number_format = "[h]:mm:ss"
    other = wb.create_sheet("Other")
    other.append(["not the first sheet"])
    wb.active = 1
    wb.save(folder + "/values.xlsx")

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(HEADERS)
    ws.append(["/a", "b"])
    ws["G3"] = "far"
    wb.save(folder + "/wide.xlsx")

    wb = openpyxl.Workbook()
    wb.active.append(HEADERS)
    wb.save(folder + "/only_header.xlsx")

    with open(folder + "/not_a_workbook.xlsx", "w") as f:
        f.write("plain text")


def check(path):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    rows = [[{"t": c.data_type, "v": c.value} for c in row] for row in ws.iter_rows()]
    print(json.dumps({"sheets": wb.sheetnames, "dimension": ws.dimensions, "rows": rows}, ensure_ascii=False))


if __name__ == "__main__":
    {"make": lambda: make(sys.argv[2]), "check": lambda: check(sys.argv[2])}[sys.argv[1]]()
