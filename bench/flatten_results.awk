# Turns the JSON that Google Benchmark writes into lines of "name<TAB>key<TAB>value", one name
# per benchmark, so the report can look figures up with plain tools. The name is the run name
# without the /manual_time, /real_time and /iterations:N that the options add. Of repeated
# runs only the median is kept. Times come out in microseconds, as the keys us and cpu_us.

function unit_factor(u) {
    if (u == "ns") return 0.001
    if (u == "ms") return 1000
    if (u == "s") return 1000000
    return 1
}

function flush(    i, name) {
    if (!("run_name" in field)) return
    if (("aggregate_name" in field) && field["aggregate_name"] != "median") return
    name = field["run_name"]
    gsub(/\/(manual_time|real_time|iterations:[0-9]+)/, "", name)
    f = unit_factor(field["time_unit"])
    printf "%s\tus\t%.6g\n", name, field["real_time"] * f
    printf "%s\tcpu_us\t%.6g\n", name, field["cpu_time"] * f
    for (i = 1; i <= n; i++) printf "%s\t%s\t%s\n", name, keys[i], field[keys[i]]
}

/^ *"benchmarks": \[/ { inside = 1; next }
!inside { next }
/^ *\{/ { split("", field); split("", keys); n = 0; next }
/^ *\}/ { flush(); next }
/^ *"[A-Za-z0-9_]+": / {
    line = $0
    sub(/^ *"/, "", line)
    key = line
    sub(/".*/, "", key)
    value = line
    sub(/^[^"]*": /, "", value)
    sub(/,$/, "", value)
    gsub(/"/, "", value)
    field[key] = value
    keys[++n] = key
}
