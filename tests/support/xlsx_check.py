#!/usr/bin/python3
"""Opens a workbook with openpyxl and checks cells.

Usage: xlsx_check.py BOOK CHECK...  where a CHECK is
  SHEET!REF=NUMBER    the cell holds that number (not a text)
  SHEET!REF='TEXT     the cell holds that text
  SHEET!REF==FORMULA  the cell holds that formula
  SHEET!REF=          the cell is empty
  SHEET!REF#FORMAT    the cell's number format
Prints one line per failed check and exits 1 when any failed.
"""
import sys
import warnings

warnings.simplefilter("ignore")
import openpyxl  # noqa: E402


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    failed = []
    for check in sys.argv[2:]:
        if "#" in check and "=" not in check.split("#", 1)[0]:
            where, want = check.split("#", 1)
            sheet, ref = where.rsplit("!", 1)
            got = book[sheet][ref].number_format
            if got != want:
                failed.append(f"{check}: format {got!r}")
            continue
        where, want = check.split("=", 1)
        sheet, ref = where.rsplit("!", 1)
        value = book[sheet][ref].value
        if want.startswith("'"):
            ok = value == want[1:]
        elif want.startswith("="):
            ok = value == want
        elif want == "":
            ok = value is None
        else:
            ok = isinstance(value, (int, float)) and not isinstance(value, bool) and abs(value - float(want)) < 1e-9
        if not ok:
            failed.append(f"{check}: got {value!r}")
    print("\n".join(failed), end="")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
