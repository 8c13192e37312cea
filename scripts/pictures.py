#!/usr/bin/python3
"""Makes the README's pictures by using both programs as a cafe would.

    /usr/bin/python3 scripts/pictures.py BUILD_DIR CAFE_DIR OUT_DIR [GUI_TOOL_DIR]

Runs the waiter station and the back office of a fresh demo cafe under an X
server of their own, drives them through the accessibility tree with real key
and mouse events (the house tool in GUI_TOOL_DIR, by default
../shared/tools/gui beside the repository), checks what the windows show on
the way, and saves:

  hall.png            the hall map with busy tables
  table.png           a table window with its lines and total
  entry.png           the order-line entry with a search
  ticket.png          a kitchen ticket as printed (first page of its PDF)
  bill.png            a bill as printed
  menu.png            the back office's menu, groups and recipe
  supplies.png        the supplies journal
  sales.png           the sales report by hour, table and chart
  sales-printed.png   the sales report by waiter as printed
  hall-1.5.png, hall-2.png, table-2.png
                      the station scaled for a touch screen (QT_SCALE_FACTOR)

Exits non-zero, naming the step, when the programs do not behave.
"""

import glob
import os
import re
import shutil
import subprocess
import sys

BUILD, CAFE, OUT = (os.path.abspath(a) for a in sys.argv[1:4])
TOOL = sys.argv[4] if len(sys.argv) > 4 else os.path.join(os.path.dirname(__file__), "..", "..", "shared", "tools",
                                                            "gui")
sys.path.insert(0, os.path.abspath(TOOL))
from gui import Session  # noqa: E402

GARC = os.path.join(BUILD, "waiter", "garc")
GARCADMIN = os.path.join(BUILD, "backoffice", "garcadmin")
# No printer: every printout lands as a PDF in print/ under the cafe.
ENV = {"CUPS_SERVER": "/nonexistent/cups.sock", "LANG": "C.UTF-8"}


def check(cond, what):
    if not cond:
        sys.exit("pictures: " + what)
    print("  ok  " + what)


def pdf_to_png(pattern, out):
    pdfs = sorted(glob.glob(os.path.join(CAFE, "print", pattern)), key=os.path.getmtime)
    check(pdfs, "a printout " + pattern + " in print/")
    base = os.path.join(OUT, out[:-4])
    subprocess.run(["pdftoppm", "-png", "-r", "110", "-singlefile", "-f", "1", "-l", "1", pdfs[-1], base], check=True)


def sign_in(app, table, code, title):
    app.click(app.find(role="push button", name=table))
    prompt = app.wait_dialog(name="Код официанта")
    app.fill(app.find(role="text", name="Код официанта", within=prompt), code)
    app.key("Return")
    return app.wait_dialog(name=title)


def enter_lines(app, window, dishes):
    app.click(app.find(role="push button", name="Добавить", within=window))
    entry = app.wait_dialog(name="Строка заказа")
    search = app.find(role="text", name="Поиск", within=entry)
    app.click(search)
    quantity = app.find(role="text", name="Количество", within=entry)
    for dish, portions in dishes:
        # The quantity stays as it was for the next line: set it when it differs.
        if quantity.text != str(portions):
            app.fill(quantity, str(portions))
            app.click(search)
            app.key("ctrl+a")
        app.type_text(dish)
        app.key("Return")
        # The search keeps the focus with its text selected: the next dish is typed over it.
    return entry


def waiter_day(s, scale=None):
    env = dict(ENV)
    if scale:
        env["QT_SCALE_FACTOR"] = scale
    app = s.start([GARC], cwd=CAFE, env=env)
    hall = app.wait_window(name='Кафе "Лотан"')
    return app, hall


def station(s):
    app, hall = waiter_day(s)
    print("- the station: a waiter's day")
    table = sign_in(app, "12", "111", "Стол №12 Анна")
    entry = enter_lines(app, table, [("борщ", 2), ("морс", 1), ("сырн", 1)])
    s.screenshot(os.path.join(OUT, "entry.png"), entry)
    app.click(app.find(role="push button", name="Закрыть", within=entry))
    app.wait_gone(entry)
    rows = app.table_rows(app.find(role="table", name="Заказ", within=table))
    check([r[0] for r in rows] == ["Борщ", "Морс клюквенный", "Сырники"], "three lines on table 12: %s" % rows)
    check("Итого: 610 р." in app.texts(within=table), "the table window's total 610 р.")
    app.click(app.find(role="push button", name="Заказ кухня", within=table))
    app.wait_for(lambda: glob.glob(os.path.join(CAFE, "print", "zakkuh-*.pdf")), what="the kitchen ticket")
    s.screenshot(os.path.join(OUT, "table.png"), table)
    app.click(app.find(role="push button", name="Закрыть", within=table))
    app.wait_gone(table)

    table = sign_in(app, "33", "333", "Стол №33 Вера")
    entry = enter_lines(app, table, [("капуч", 2), ("блины", 1)])
    app.click(app.find(role="push button", name="Закрыть", within=entry))
    app.wait_gone(entry)
    app.click(app.find(role="push button", name="Расчет", within=table))
    app.wait_for(lambda: glob.glob(os.path.join(CAFE, "print", "check-*.pdf")), what="the bill")
    app.click(app.find(role="push button", name="Закрыть", within=table))
    app.wait_gone(table)

    table = sign_in(app, "VIP (4)", "222", "Стол №4 Борис")
    entry = enter_lines(app, table, [("пельм", 4), ("солянка", 2), ("чай ч", 4)])
    app.click(app.find(role="push button", name="Закрыть", within=entry))
    app.wait_gone(entry)
    app.click(app.find(role="push button", name="Закрыть", within=table))
    app.wait_gone(table)

    check(app.find(role="push button", name="12").description == "Занят: 610 р.", "table 12 busy with 610 р.")
    check(app.find(role="push button", name="33").description == "Свободен", "table 33 free after its bill")
    s.screenshot(os.path.join(OUT, "hall.png"), hall)
    app.stop()
    pdf_to_png("zakkuh-*.pdf", "ticket.png")
    pdf_to_png("check-*.pdf", "bill.png")


def shot_scaled(s, path, node, scale):
    # The tree speaks in unscaled pixels; the screen holds scaled ones.
    f = float(scale)
    x, y, w, h = node.rect
    s.screenshot(path, area=(round(x * f), round(y * f), round(w * f), round(h * f)))


def scaled(s):
    print("- the station scaled for a touch screen")
    for scale in ("1.5", "2"):
        app, hall = waiter_day(s, scale)
        shot_scaled(s, os.path.join(OUT, "hall-%s.png" % scale), hall, scale)
        if scale == "2":
            # Scaled, the tree's rectangles are in unscaled pixels: act by
            # the panel's own action and the keyboard, not by coordinates.
            app.press(app.find(role="push button", name="12"))
            app.wait_dialog(name="Код официанта")
            app.type_text("111")
            app.key("Return")
            table = app.wait_dialog(name="Стол №12 Анна")
            check("Итого: 610 р." in app.texts(within=table), "scaled: the table window's total")
            shot_scaled(s, os.path.join(OUT, "table-2.png"), table, scale)
        app.stop()


def office(s):
    print("- the back office: menu and recipes, supplies, sales")
    app = s.start([GARCADMIN], cwd=CAFE, env=ENV)
    main = app.wait_window(name="Администратор")
    app.click(app.find(role="menu item", name="Операции"))
    app.click(app.wait_for(role="menu item", name="Справочник меню-калькуляции"))
    menu = app.wait_dialog(name="Меню и калькуляции")
    groups = app.find(role="table", name="Группы", within=menu)
    app.click(app.find(role="table cell", name="Супы", within=groups))
    items = app.find(role="table", name="Меню", within=menu)
    app.click(app.wait_for(role="table cell", name="Борщ", within=items))
    recipe = app.find(role="table", name="Калькуляция", within=menu)
    app.wait_for(lambda: [r[0] for r in app.table_rows(recipe)] == ["Свёкла", "Говядина"], what="Борщ's recipe")
    s.screenshot(os.path.join(OUT, "menu.png"), menu)
    app.key("Escape")
    app.wait_gone(menu)
    app.click(app.find(role="menu item", name="Операции"))
    app.click(app.wait_for(role="menu item", name="Журнал поступлений"))
    supplies = app.wait_dialog(name="Журнал поступлений")
    check(len(app.table_rows(app.find(role="table", name="Поступления", within=supplies))) == 8, "eight supplies")
    s.screenshot(os.path.join(OUT, "supplies.png"), supplies)
    app.key("Escape")
    app.wait_gone(supplies)
    app.click(app.find(role="menu item", name="Операции"))
    app.click(app.wait_for(role="menu item", name="Отчеты о продажах"))
    sales = app.wait_dialog(name="Отчеты о продажах")
    rows = app.find(role="table", name="Продажи", within=sales)
    check(app.table_rows(rows)[-1][:2] == ["Итого", "42"], "the sales report counts the demo's 42 lines")
    app.click(app.find(role="combo box", name="Группировка", within=sales))
    app.click(app.wait_for(role="list item", name="Официанты"))
    app.wait_for(lambda: app.table_headers(app.find(role="table", name="Продажи", within=sales))[0] == "Официант",
                 what="the report by waiter")
    app.click(app.find(role="push button", name="Печать", within=sales))
    note = app.wait_dialog(name="Администратор")
    check(any("print/report-" in t for t in app.texts(within=note)), "the sales report printed as a PDF")
    app.key("Return")
    app.wait_gone(note)
    pdf_to_png("report-*.pdf", "sales-printed.png")
    app.click(app.find(role="combo box", name="Группировка", within=sales))
    app.click(app.wait_for(role="list item", name="Часы"))
    app.wait_for(lambda: app.table_headers(app.find(role="table", name="Продажи", within=sales))[0] == "Час",
                 what="the report by hour")
    s.screenshot(os.path.join(OUT, "sales.png"), sales)
    app.stop()


def main():
    os.makedirs(OUT, exist_ok=True)
    shutil.rmtree(os.path.join(CAFE, "print"), ignore_errors=True)
    # Room for the station scaled twice (896 x 1152).
    with Session(size=(1600, 1300)) as s:
        station(s)
        office(s)
        scaled(s)
    print("pictures: " + ", ".join(sorted(os.path.basename(p) for p in glob.glob(os.path.join(OUT, "*.png")))))


main()
