! A Fortran host of cxfun through its module: elemental functions on a
! scalar and on an array, and the batch library on a whole array, where an
! element on which the single function would end the program gets a status
! code instead. Built with floating-point traps for invalid operations,
! division by zero and overflow (-ffpe-trap=invalid,zero,overflow).
program cxfun_fortran_example
  use, intrinsic :: iso_c_binding, only: c_double, c_signed_char
  use, intrinsic :: iso_fortran_env, only: output_unit
  use cxfun
  implicit none
  complex(c_double) :: z(2, 2), w(2, 2), column(4), results(4)
  integer(c_signed_char) :: status(4)
  integer :: failed, i, j, k

  print '(a)', "cxfun from Fortran"
  ! The library prints through C stdio, past unit 6's buffer: what this
  ! program has written goes out first, so that it stays in order with the
  ! library's lines when standard output is a file.
  flush (output_unit)

  ! One value at a time: an elemental function takes a scalar ...
  call show("atan(0.3+0.4i)", cxfun_atan((0.3_c_double, 0.4_c_double)))
  call show("log10(1000)", cxfun_log((1000.0_c_double, 0.0_c_double), 10.0_c_double))
  call show("cdlog(-8, 2)", cxfun_cdlog(-8.0_c_double, 2.0_c_double))

  ! ... or an array of any rank, one call of the library per element.
  z = reshape([(0.5_c_double, 0.0_c_double), (2.0_c_double, 0.0_c_double), &
               (0.0_c_double, 3.0_c_double), (-1.5_c_double, 0.25_c_double)], [2, 2])
  w = cxfun_asin(z)
  do j = 1, 2
    do i = 1, 2
      print '(a, i0, a, i0, a, 2es25.16e3)', "asin(z(", i, ",", j, ")) =", w(i, j)
    end do
  end do

  ! A whole array in one call of the batch library. At i the single
  ! cxfun_atan would print a terminal error and end the program; here the
  ! element gets the code cxfun_batch_stop and a NaN, and the text the
  ! single call would have printed is there for the asking.
  column = [(0.3_c_double, 0.4_c_double), (0.0_c_double, 1.0_c_double), &
            (2.0_c_double, 0.0_c_double), (0.5_c_double, -0.25_c_double)]
  call cxfun_batch_atan(column, results, status, failed)
  print '(a, i0, a)', "cxfun_batch_atan: ", failed, " of 4 elements not OK"
  do k = 1, 4
    if (status(k) == cxfun_batch_ok) then
      call show("  atan", results(k))
    else
      print '(a, i0)', "  atan: ended, code ", status(k)
      ! The text ends with its own line end.
      write (output_unit, '(a)', advance="no") &
        cxfun_batch_message("atan", [column(k)%re, column(k)%im], cxfun_batch_stdout)
    end if
  end do

contains

  subroutine show(name, value)
    character(*), intent(in) :: name
    complex(c_double), intent(in) :: value
    print '(a, " =", 2es25.16e3)', name, value
  end subroutine show

end program cxfun_fortran_example
