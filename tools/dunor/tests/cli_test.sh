#!/usr/bin/env bash
# End-to-end checks of the dunor tool: exit codes, messages, round trips.
set -u
: "${DUNOR:?path of the dunor binary}"
: "${TEMPLATES:?the templates folder of the sources}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0
expect() {  # expect NAME WANT_EXIT WANT_TEXT CMD...
  local name=$1 want=$2 text=$3; shift 3
  local out rc
  out=$("$@" 2>&1); rc=$?
  if [ "$rc" != "$want" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL $name: exit $rc (want $want), output: $out"; fails=$((fails+1))
  fi
}

expect "no arguments" 2 "usage:" "$DUNOR"
expect "unknown command" 2 'unknown command "frob"' "$DUNOR" frob
expect "missing file" 1 "cannot read nope.d" "$DUNOR" check nope.d
expect "folder as file" 1 "cannot read ." "$DUNOR" check .
expect "bad type" 2 'unknown type "Float"' "$DUNOR" create t.d a:Float
expect "smallstr without size" 2 "needs a size" "$DUNOR" create t.d a:SmallStr
expect "smallstr too big" 2 "out of range" "$DUNOR" create t.d a:SmallStr:36
expect "tilde in a name" 2 "separator" "$DUNOR" create t.d 'a~b:Integer'
expect "unwritable" 1 "Cannot" "$DUNOR" create no/such/dir/t.d a:Integer
expect "create" 0 "" "$DUNOR" create menu.d menuid:Integer name:String:60 price:Double 'Цена:Currency' code:SmallStr:5
expect "check" 0 "ok: 0 records, 5 fields" "$DUNOR" check menu.d
expect "dump head" 0 '{"name":"Цена","type":"Currency","size":0' "$DUNOR" dump menu.d
expect "copy" 0 "" "$DUNOR" copy menu.d copy.d
cmp -s menu.d copy.d || { echo "FAIL copy is not byte for byte"; fails=$((fails+1)); }
expect "protect" 0 "" "$DUNOR" copy menu.d locked.d --new-password "Пароль"
expect "locked without password" 1 "Invalid password. Table cannot be open" "$DUNOR" check locked.d
expect "locked with password" 0 "ok: 0 records" "$DUNOR" check locked.d --password "Пароль"
expect "unprotect" 0 "" "$DUNOR" copy locked.d open.d --password "Пароль" --new-password ""
cmp -s menu.d open.d || { echo "FAIL unprotected copy differs"; fails=$((fails+1)); }
# Error images: their text in the tables' code page (1251) is shown as UTF-8.
printf '\x00\x00\x00\x00E\xd2\xe0\xe1\xeb\xe8\xf6\xe0 \xe7\xe0\xed\xff\xf2\xe0\x00junk' > busy.d
expect "error image" 1 "Таблица занята" "$DUNOR" check busy.d
printf '\x00\x00\x00\x00E' > mute.d
expect "error image without a text" 1 "The file is an error image that gives no reason" "$DUNOR" check mute.d
# A small table with records, built byte by byte: fields n (Integer) and
# s (SmallStr 9); records (2,"b") (10,"A") (1,"a").
printf '\x00\x00\x00\x00S\x03\x00\x00\x00\x02\x00\x00\x00\x11\x00\x00\x00XXX.n i\x12XXX.s 9\x12\x14\x04\x01\x02\x00\x00\x00b\x04\x01\x0a\x00\x00\x00A\x04\x01\x01\x00\x00\x00a' > three.d
expect "check three" 0 "ok: 3 records, 2 fields" "$DUNOR" check three.d
sorted=$("$DUNOR" dump three.d --sort n | tail -n +2 | tr -d '\n')
[ "$sorted" = '[1,"a"][2,"b"][10,"A"]' ] || { echo "FAIL sort by n: $sorted"; fails=$((fails+1)); }
sorted=$("$DUNOR" dump three.d --sort 'S; N' --desc | tail -n +2 | tr -d '\n')
[ "$sorted" = '[2,"b"][1,"a"][10,"A"]' ] || { echo "FAIL sort by s desc: $sorted"; fails=$((fails+1)); }
sorted=$("$DUNOR" dump three.d --sort 's;n' --nocase | tail -n +2 | tr -d '\n')
[ "$sorted" = '[1,"a"][10,"A"][2,"b"]' ] || { echo "FAIL sort nocase: $sorted"; fails=$((fails+1)); }
expect "sort by unknown field" 2 'no field "x" to sort by' "$DUNOR" dump three.d --sort 'n;x'
expect "nocase without sort" 2 "goes with --sort or --filter" "$DUNOR" dump three.d --nocase
expect "desc without sort" 2 "--desc goes with --sort" "$DUNOR" dump three.d --filter 'n > 1' --desc
# --filter: the records a table component's view keeps.
dumped() { "$DUNOR" dump three.d "$@" | tail -n +2 | tr -d '\n'; }
check_dump() {  # check_dump NAME WANT ARGS...
  local name=$1 want=$2; shift 2
  local got; got=$(dumped "$@")
  [ "$got" = "$want" ] || { echo "FAIL $name: $got (want $want)"; fails=$((fails+1)); }
}
check_dump "filter" '[2,"b"][10,"A"]' --filter 'n > 1'
check_dump "filter case" '[1,"a"]' --filter "s = 'a'"
check_dump "filter nocase" '[10,"A"][1,"a"]' --filter "s = 'a'" --nocase
check_dump "filter like" '[10,"A"][1,"a"]' --filter "s LIKE 'A' AND n < 100"
check_dump "filter sorted" '[1,"a"][10,"A"]' --filter "s = 'a'" --nocase --sort n
check_dump "filter sorted desc" '[1,"a"][10,"A"]' --filter "s LIKE 'a'" --sort 's;n' --desc
check_dump "filter sorted nocase" '[1,"a"][10,"A"][2,"b"]' --filter 'n > 0' --sort 's;n' --nocase
check_dump "filter keeps nothing" '' --filter 'n > 100'
expect "filter count" 0 '"records":2}' "$DUNOR" dump three.d --filter 'n >= 2'
expect "filter unmatched quote" 2 "dunor: Unmatched quote" "$DUNOR" dump three.d --filter "s = 'a"
expect "filter unknown field" 2 "dunor: Field m is not found" "$DUNOR" dump three.d --filter 'm > 1'
expect "filter sort unknown field" 2 'no field "x" to sort by' "$DUNOR" dump three.d --filter 'n > 1' --sort x
expect "filter missing file" 1 "nope.d" "$DUNOR" dump nope.d --filter 'n > 1'

printf 'garbage!!!!!!!!!!!!!' > bad.d
expect "corrupt" 1 "Buffer structure corruption!" "$DUNOR" check bad.d
printf '\x11\x00\x00\x00S\x00\x94\x35\x77\x00\x00\x00\x00\x00\x00\x00\x00' > huge.d
expect "two billion records" 1 "Buffer structure corruption!" "$DUNOR" check huge.d

expect "init demo" 0 "created 9 tables and 3 templates" "$DUNOR" init cafe --demo
expect "init refuses to overwrite" 1 "already exists" "$DUNOR" init cafe
expect "demo waiters" 0 "ok: 3 records, 2 fields" "$DUNOR" check cafe/garc.d
expect "demo menu" 0 '"Борщ"' "$DUNOR" dump cafe/menu.d
expect "three demo shifts in the journal" 0 "ok: 42 records, 11 fields" "$DUNOR" check cafe/oper.d
expect "demo supplies" 0 "ok: 8 records, 11 fields" "$DUNOR" check cafe/post.d
expect "no open lines" 0 "ok: 0 records, 11 fields" "$DUNOR" check cafe/zal.d
# The templates are built into the tool: the same bytes as the sources'.
for t in zakkuh.frf check.frf dayrep.frf; do
  cmp -s "$TEMPLATES/$t" "cafe/$t" || { echo "FAIL init wrote $t unlike templates/$t"; fails=$((fails+1)); }
done

# Sales reports of the demo's journal: three closed shifts of 14 lines on
# the three days before today.
expect "report by waiter" 0 "Продажи по официантам, весь журнал" "$DUNOR" report cafe --by waiter
expect "report total" 0 "Итого" "$DUNOR" report cafe --by item
expect "report without --by" 2 "report needs --by" "$DUNOR" report cafe
expect "report by an unknown grouping" 2 '--by "table" is none of item' "$DUNOR" report cafe --by table
expect "report with a bad date" 2 '--from "2024-3-1" is not YYYY-MM-DD' "$DUNOR" report cafe --by day --from 2024-3-1
expect "report with a bad time" 2 '--to "2024-03-01T25:00:00" is not' "$DUNOR" report cafe --by day --to 2024-03-01T25:00:00
expect "report backwards" 2 "--from 2024-03-02 is after --to 2024-03-01T23:00:00" \
  "$DUNOR" report cafe --by day --from 2024-03-02 --to 2024-03-01T23:00:00
expect "report of no folder" 1 "cannot read nope/oper.d" "$DUNOR" report nope --by day
# The CSV read back: every grouping counts the same 42 lines and the same
# takings, and the shares of each add up to 1.
sums() { "$DUNOR" report cafe --by "$1" --csv "${@:2}" | awk -F, 'NR > 1 { l += $2; t += $4; s += $5; n++ } END { printf "%d %.2f %.9f %d\n", l, t, s, n }'; }
want=$(sums item | cut -d' ' -f1-3)
for by in category waiter hour day shift; do
  got=$(sums $by | cut -d' ' -f1-3)
  [ "$got" = "$want" ] || { echo "FAIL csv sums by $by: $got (by item: $want)"; fails=$((fails+1)); }
done
[ "${want%% *}" = 42 ] || { echo "FAIL csv lines: $want"; fails=$((fails+1)); }
[ "${want##* }" = "1.000000000" ] || { echo "FAIL csv shares: $want"; fails=$((fails+1)); }
head=$("$DUNOR" report cafe --by waiter --csv | head -1)
[ "$head" = "group,lines,portions,takings,share" ] || { echo "FAIL csv header: $head"; fails=$((fails+1)); }
shifts=$("$DUNOR" report cafe --by shift --csv | cut -d, -f1,2 | tr '\n' ' ')
[ "$shifts" = "group,lines 1,14 2,14 3,14 " ] || { echo "FAIL csv shifts: $shifts"; fails=$((fails+1)); }
# Bounds included: the middle day alone is the second shift.
middle=$(date -d '-2 day' +%F)
got=$("$DUNOR" report cafe --by shift --csv --from "$middle" --to "$middle" | tail -n +2)
[[ "$got" == "2,14,"*",${middle}T"*",${middle}T"* ]] || { echo "FAIL the middle day: $got"; fails=$((fails+1)); }
got=$("$DUNOR" report cafe --by day --csv --from "${middle}T23:59:59" --to "$middle" | wc -l)
[ "$got" = 1 ] || { echo "FAIL an empty period still has its header: $got lines"; fails=$((fails+1)); }
# A journal from before shifts were numbered.
mkdir old
"$DUNOR" create old/oper.d date:Date time:String:8 stol:Integer garc:String:40 bid:Integer bname:String:60 \
  kol:Integer price:Double summ:Double type:String:10
expect "old journal by shift" 1 "нет номеров смен" "$DUNOR" report old --by shift
expect "old journal by day" 0 "Итого" "$DUNOR" report old --by day

[ "$fails" -eq 0 ] && echo "all cli checks passed"
exit $((fails > 0))
