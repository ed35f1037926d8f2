# The net with the most entries in a raw nodelist, following its Zone, Region and Host
# lines: prints its zone, its net and the last node listed in it.
BEGIN { FS = "," }
/^;/ || NF < 2 { next }
$1 == "Zone" { z = $2; n = $2; next }
$1 == "Region" || $1 == "Host" { n = $2; next }
{ count[z ":" n]++; last[z ":" n] = $2 }
END {
  for (k in count) if (count[k] > best) { best = count[k]; top = k }
  split(top, p, ":"); print p[1], p[2], last[top]
}
