#!/usr/bin/python3
"""Reads an Excel 97-2003 file with xlrd, an independent reader, and prints
what the tests compare as JSON.

  read_xls.py cells FILE     the sheets: name, cells (type, value, bold, format), footers
  read_xls.py stream FILE    the length and MD5 of the compound file's "Workbook" stream
"""
import hashlib
import json
import os
import struct
import sys

import xlrd
from xlrd import compdoc


def workbook_stream(path):
    with open(path, 'rb') as f:
        data = f.read()
    with open(os.devnull, 'w') as quiet:
        return compdoc.CompDoc(data, logfile=quiet).get_named_stream('Workbook')


def footers(stream):
    found, at = [], 0
    while at + 4 <= len(stream):
        kind, size = struct.unpack('<HH', stream[at:at + 4])
        body = stream[at + 4:at + 4 + size]
        at += 4 + size
        if kind == 0 and size == 0:
            break
        if kind == 0x15 and size >= 3:
            count, flags = struct.unpack('<HB', body[:3])
            text = body[3:3 + count].decode('latin-1') if flags == 0 else body[3:3 + 2 * count].decode('utf-16-le')
            found.append(text)
    return found


def cells(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        rows = []
        for r in range(sheet.nrows):
            row = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                xf = book.xf_list[cell.xf_index]
                row.append([cell.ctype, cell.value, book.font_list[xf.font_index].bold,
                            book.format_map[xf.format_key].format_str])
            rows.append(row)
        sheets.append({'name': sheet.name, 'rows': rows})
    return {'sheets': sheets, 'footers': footers(workbook_stream(path))}


if __name__ == '__main__':
    mode, path = sys.argv[1], sys.argv[2]
    if mode == 'cells':
        print(json.dumps(cells(path)))
    else:
        stream = workbook_stream(path)
        print(json.dumps({'size': len(stream), 'md5': hashlib.md5(stream).hexdigest()}))
