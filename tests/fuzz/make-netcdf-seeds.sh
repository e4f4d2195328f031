#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the netCDF fuzz target's seeds with ncgen (Debian's netcdf-bin):
# tiny L3m-like files in each classic format and as netCDF-4 (contiguous, and chunked with deflate and shuffle),
# with packed, ascending-latitude and 0..360-longitude variants, and one without any 2-D variable.
set -euo pipefail
bash "$(dirname "$0")/../../tools/install-missing.sh" netcdf-bin
out="$(dirname "$0")/corpus/NetCdfFuzz"
mkdir -p "$out"
cdl() {
  cat <<CDL
netcdf seed {
dimensions: lat = 3 ; lon = 4 ;
variables:
  float lat(lat) ; lat:units = "degrees_north" ;
  float lon(lon) ; lon:units = "degrees_east" ;
  $1
  :time_coverage_start = "2003-07-01T00:00:00Z" ;
  :time_coverage_end = "2003-07-31T23:59:59Z" ;
data:
  lat = $2 ;
  lon = $3 ;
  $4
}
CDL
}
chl='float chlor_a(lat, lon) ; chlor_a:_FillValue = -32767.f ; chlor_a:units = "mg m^-3" ; chlor_a:valid_min = 0.001f ; chlor_a:valid_max = 100.f ;'
chl_data='chlor_a = 0.01, 0.1, 1, 10, -32767, 0.5, 0.2, 60, 0.03, 0.3, 3, 30 ;'
packed='short sst(lat, lon) ; sst:scale_factor = 0.005f ; sst:add_offset = 0.f ; sst:_FillValue = -32767s ; sst:display_scale = "linear" ; sst:display_min = -2.f ; sst:display_max = 45.f ; sst:units = "degree_C" ;'
packed_data='sst = 0, 100, 2000, 4000, -32767, 5, 6, 7, 8, 9, 10, 11 ;'
for kind in classic:classic 64bit:64-bit\ offset cdf5:64-bit\ data; do
  name=${kind%%:*}; format=${kind#*:}
  cdl "$chl" "60, 0, -60" "-135, -45, 45, 135" "$chl_data" | ncgen -k "$format" -o "$out/chlor_a-$name.nc"
done
cdl "$chl" "-60, 0, 60" "45, 135, 225, 315" "$chl_data" | ncgen -k classic -o "$out/ascending-0-360.nc"
cdl "$packed" "60, 0, -60" "-135, -45, 45, 135" "$packed_data" | ncgen -k classic -o "$out/packed-sst.nc"
cdl 'float depth(lat) ;' "60, 0, -60" "-135, -45, 45, 135" 'depth = 1, 2, 3 ;' | ncgen -k classic -o "$out/no-grid.nc"
cdl "$chl" "60, 0, -60" "-135, -45, 45, 135" "$chl_data" | ncgen -k nc4 -o "$out/chlor_a-netcdf4.nc"
chunked='float chlor_a(lat, lon) ; chlor_a:_FillValue = -32767.f ; chlor_a:_Storage = "chunked" ; chlor_a:_ChunkSizes = 2, 3 ; chlor_a:_DeflateLevel = 1 ; chlor_a:_Shuffle = "true" ; string chlor_a:units = "mg m^-3" ;'
cdl "$chunked" "60, 0, -60" "-135, -45, 45, 135" "$chl_data" | ncgen -k nc4 -o "$out/chlor_a-netcdf4-chunked.nc"
cdl "$packed" "-60, 0, 60" "45, 135, 225, 315" "$packed_data" | ncgen -k nc4 -o "$out/packed-sst-netcdf4.nc"
